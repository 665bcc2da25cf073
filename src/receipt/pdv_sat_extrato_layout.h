// The sale receipt rendered by the band renderer: to a printer, a PDF file or a PNG image.
#pragma once

#include <string>

#include "receipt/pdv_sat_extrato_report_class.h"

namespace tarvik::receipt {

class TPdvSATExtratoLayout : public TPdvSATExtratoReportClass {
 public:
  TPdvSATExtratoLayout();
  ~TPdvSATExtratoLayout() override;

  // The receipt of `cfe` with the current settings, as a PDF document or as a PNG
  // image of `dpi` dots per inch.
  std::string GerarPDF(const cfe::TCFe& cfe) const;
  std::string GerarPNG(const cfe::TCFe& cfe, double dpi) const;
  // The receipt as an ESC/POS job for a printer of `dpi` dots per inch, NumCopias
  // times (at least once), each copy cut.
  std::string GerarEscPos(const cfe::TCFe& cfe, double dpi) const;

  // The report title: "CFe-" and the access key in groups of four joined by "_".
  static std::string Titulo(const cfe::TCFe& cfe);

  // The full name of the PDF file that the PDF output writes (see PathPDF).
  std::string NomeArquivoPDF(const cfe::TCFe& cfe) const;

 protected:
  // Filtro fiNenhum: sends the ESC/POS job to Impressora when it names an ESC/POS
  // printer (see escpos_destino.h), otherwise the PDF (the default printer when empty);
  // fiPDF: writes it whole to NomeArquivoPDF and remembers it in ArquivoPDF.
  void Imprimir(const cfe::TCFe& cfe) override;
};

}  // namespace tarvik::receipt
