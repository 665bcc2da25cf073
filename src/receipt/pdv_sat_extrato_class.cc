/*
 * Picks the coupon and layout of a SAT receipt and hands the coupon to the subclass's Imprimir. It
 * also builds the message shown under the QR code and the QR content. ImprimirExtrato falls back
 * to CFeAtual when given no coupon. ImprimirExtratoCancelamento sets the cancellation layout and
 * the cancelled coupon only for the duration of its one Imprimir call.
 */
#include "receipt/pdv_sat_extrato_class.h"

#include "base/exceptions.h"
#include "base/number_format.h"
#include "base/text.h"
#include "cfe/cfe.h"

namespace tarvik::receipt {

TPdvSATExtratoClass::TPdvSATExtratoClass() = default;

TPdvSATExtratoClass::~TPdvSATExtratoClass() {
  // Runs AoLiberar, if one was set, so whoever linked this component hears that it is going away.
  if (AoLiberar) AoLiberar();
}

void TPdvSATExtratoClass::ImprimirExtrato(const cfe::TCFe* cfe) {
  if (cfe == nullptr) {
    // Throws before MsgAppQRCode or LayOut are touched, so a failed call changes nothing.
    if (CFeAtual == nullptr) throw base::EPdvException("Componente PdvSAT não atribuído");
    cfe = CFeAtual;
  }
  // Only an empty message is filled. Once filled it stays, so later coupons of another state keep
  // this state's message unless the caller clears it.
  if (MsgAppQRCode.empty()) MsgAppQRCode = MensagemAppQRCode(cfe->ide.cUF);
  LayOut = TLayOut::loCompleto;
  Imprimir(*cfe);
}

void TPdvSATExtratoClass::ImprimirExtratoCancelamento(const cfe::TCFe& cancelamento,
                                                      const cfe::TCFe& cancelado) {
  LayOut = TLayOut::loCancelamento;
  CFeCancelado = &cancelado;
  // The guard's destructor brings back the complete layout and clears CFeCancelado even when
  // Imprimir throws, so the next ImprimirExtrato never prints a cancellation by accident.
  struct Restaurar {
    TPdvSATExtratoClass& extrato;
    ~Restaurar() {
      extrato.LayOut = TLayOut::loCompleto;
      extrato.CFeCancelado = nullptr;
    }
  } restaurar{*this};
  Imprimir(cancelamento);
}

std::string TPdvSATExtratoClass::MensagemAppQRCode(int cUF) {
  const char* app = cUF == 35 ? "De olho na nota" : "Sua Nota Tem Valor";
  return std::string("Consulte o QR Code pelo aplicativo  \"") + app +
         "\", disponível na AppStore (Apple) e PlayStore (Android)";
}

std::string TPdvSATExtratoClass::CalcularConteudoQRCode(const std::string& id,
                                                        const std::string& cpf_cnpj,
                                                        const std::string& assinatura_qrcode,
                                                        base::Currency valor,
                                                        base::TDateTime data_hora) {
  // The value always has a point and two decimals, so 23.9 becomes "23.90". The CPF or CNPJ is
  // trimmed, and an empty one leaves two bars side by side.
  return id + "|" + base::FormatDateTime("yyyymmddhhnnss", data_hora) + "|" +
         base::FormatDecimal(valor, 2) + "|" + base::Trim(cpf_cnpj) + "|" + assinatura_qrcode;
}

}  // namespace tarvik::receipt
