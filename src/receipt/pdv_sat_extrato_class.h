// The SAT receipt: which coupon to print, the print options and the QR code content.
#pragma once

#include <string>

#include "receipt/pdv_dfe_report.h"
#include "receipt/picture.h"

namespace tarvik::cfe {
class TCFe;
}
namespace tarvik::sat {
class TPdvSAT;
}

namespace tarvik::receipt {

enum class TLayOut { loCompleto, loResumido, loCancelamento };
enum class TPdvSATExtratoFiltro { fiNenhum, fiPDF, fiHTML };

class TPdvSATExtratoClass : public TPdvDFeReport {
 public:
  TPdvSATExtratoClass();
  ~TPdvSATExtratoClass() override;

  // Prints `cfe`, or the SAT component's current coupon when none is given. Fills an
  // empty MsgAppQRCode with the message for the coupon's state, selects the complete
  // layout and renders it (Imprimir).
  virtual void ImprimirExtrato(const cfe::TCFe* cfe = nullptr);

  // The SAT component whose coupon is printed when ImprimirExtrato gets none.
  // Not owned; the SAT component sets and clears it.
  sat::TPdvSAT* PdvSAT = nullptr;

  TLayOut LayOut = TLayOut::loCompleto;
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
