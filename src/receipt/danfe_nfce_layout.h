// The DANFE NFC-e on a thermal roll (80 mm or 58 mm), rendered by the band renderer: to
// a printer (CUPS or ESC/POS), a PDF file or a PNG image.
#pragma once

#include <string>

#include "receipt/pdv_dfe_report.h"
#include "receipt/pdv_sat_extrato_class.h"
#include "receipt/picture.h"

namespace tarvik::receipt {

struct TDanfeNFCe;

class TDanfeNFCeLayout : public TPdvDFeReport {
 public:
  TDanfeNFCeLayout();
  ~TDanfeNFCeLayout() override;

  static constexpr int kBobina80mm = 302;  // report pixels
  static constexpr int kBobina58mm = 219;

  // Filtro fiNenhum: the printer of Impressora; fiPDF: the file NomeArquivoPDF,
  // remembered in ArquivoPDF. Raises EPdvException for a note without a 44-digit key
  // or without its QR code.
  void Imprimir(const TDanfeNFCe& danfe);

  std::string GerarPDF(const TDanfeNFCe& danfe) const;
  std::string GerarPNG(const TDanfeNFCe& danfe, double dpi) const;
  // NumCopias copies (at least one), each cut, for a printer of `dpi` dots per inch.
  std::string GerarEscPos(const TDanfeNFCe& danfe, double dpi) const;

  // The job and file title: "NFCe-" and the key in groups of four joined by "_".
  static std::string Titulo(const TDanfeNFCe& danfe);
  std::string NomeArquivoPDF(const TDanfeNFCe& danfe) const;

  TPdvSATExtratoFiltro Filtro = TPdvSATExtratoFiltro::fiNenhum;
  int LarguraBobina = kBobina80mm;
  int EspacoFinal = 0;  // blank space at the end, report pixels
  // The QR code beside the identification and protocol when it fits in half the roll
  // (80 mm), otherwise under them.
  bool ImprimeQRCodeLateral = true;
  bool ImprimeDescAcrescItem = true;
  TPicture PictureLogo;
  int LogoLargura = 77;  // the logo's box beside the emitter, report pixels
  int LogoAltura = 50;
  bool LogoVisible = true;
};

}  // namespace tarvik::receipt
