// The SAT receipt: which coupon to print, the print options and the QR code content.
#pragma once

#include <functional>
#include <string>

#include "base/currency.h"
#include "base/date_time.h"
#include "receipt/pdv_dfe_report.h"
#include "receipt/picture.h"

namespace tarvik::cfe {
class TCFe;
}

namespace tarvik::receipt {

enum class TLayOut { loCompleto, loResumido, loCancelamento };
enum class TPdvSATExtratoFiltro { fiNenhum, fiPDF, fiHTML };

class TPdvSATExtratoClass : public TPdvDFeReport {
 public:
  TPdvSATExtratoClass();
  ~TPdvSATExtratoClass() override;

  // Prints `cfe`, or CFeAtual when none is given. Fills an
  // empty MsgAppQRCode with the message for the coupon's state, selects the complete
  // layout and renders it (Imprimir).
  virtual void ImprimirExtrato(const cfe::TCFe* cfe = nullptr);

  // Prints the receipt of the cancellation `cancelamento` (read as a coupon) of the
  // coupon `cancelado`: selects the cancellation layout and renders it through the same
  // outputs as the sale's receipt.
  void ImprimirExtratoCancelamento(const cfe::TCFe& cancelamento, const cfe::TCFe& cancelado);

  // The QR code content: the identifier, the date and time as "yyyymmddhhnnss", the
  // value with a point and two decimals, the trimmed CPF or CNPJ and the QR signature,
  // joined by "|".
  static std::string CalcularConteudoQRCode(const std::string& id, const std::string& cpf_cnpj,
                                            const std::string& assinatura_qrcode,
                                            base::Currency valor, base::TDateTime data_hora);

  // The message under the QR code for a coupon of state `cUF`: the app "De olho na
  // nota" for São Paulo (35), "Sua Nota Tem Valor" elsewhere.
  static std::string MensagemAppQRCode(int cUF);

  // The coupon printed when ImprimirExtrato gets none (the SAT component's), and what
  // tells that component this receipt component goes away. Set and cleared by the
  // SAT component when it links the receipt component to itself.
  const cfe::TCFe* CFeAtual = nullptr;
  std::function<void()> AoLiberar;

  TLayOut LayOut = TLayOut::loCompleto;
  // The coupon that the cancellation layout's receipt cancels (not owned).
  const cfe::TCFe* CFeCancelado = nullptr;
  TPdvSATExtratoFiltro Filtro = TPdvSATExtratoFiltro::fiNenhum;
  bool ImprimeQRCode = true;
  bool ImprimeQRCodeLateral = true;
  bool ImprimeLogoLateral = true;
  bool ImprimeEmUmaLinha = true;
  bool ImprimeDescAcrescItem = true;
  bool ImprimeCodigoEan = false;
  bool ImprimeCPFNaoInformado = true;
  bool ImprimeMsgOlhoNoImposto = true;
  std::string MsgAppQRCode;
  TPicture PictureLogo;

 protected:
  // Renders `cfe` with the current settings; `cfe` outlives the call.
  virtual void Imprimir(const cfe::TCFe& cfe) = 0;
};

}  // namespace tarvik::receipt
