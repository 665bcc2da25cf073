#include "receipt/pdv_sat_extrato_class.h"

#include "base/exceptions.h"
#include "base/number_format.h"
#include "base/text.h"

namespace tarvik::receipt {

TPdvSATExtratoClass::TPdvSATExtratoClass() = default;

TPdvSATExtratoClass::~TPdvSATExtratoClass() = default;

void TPdvSATExtratoClass::ImprimirExtrato(const cfe::TCFe* cfe) {
  if (cfe == nullptr) {
    // The SAT component's coupon is taken once its header is merged in.
    throw base::EPdvException("Componente PdvSAT não atribuído");
  }
  LayOut = TLayOut::loCompleto;
  Imprimir(*cfe);
}

std::string TPdvSATExtratoClass::CalcularConteudoQRCode(const std::string& id,
                                                        const std::string& cpf_cnpj,
                                                        const std::string& assinatura_qrcode,
                                                        base::Currency valor,
                                                        base::TDateTime data_hora) {
  return id + "|" + base::FormatDateTime("yyyymmddhhnnss", data_hora) + "|" +
         base::FormatDecimal(valor, 2) + "|" + base::Trim(cpf_cnpj) + "|" + assinatura_qrcode;
}

}  // namespace tarvik::receipt
