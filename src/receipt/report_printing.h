// Where a laid-out receipt goes, whatever the document: the roll of the settings, a
// printer (CUPS or ESC/POS) or a PDF file.
#pragma once

#include <string>

#include "receipt/pdv_sat_extrato_class.h"
#include "receipt/report_output.h"

namespace tarvik::receipt {

// The roll of `config`: `largura_bobina` report pixels to the nearest millimetre (302
// pixels give 80 mm, 219 give 58 mm), its margins and whether it is continuous.
TPaper PapelBobina(const TPdvDFeReport& config, int largura_bobina);

// The job titled `titulo` for config.Impressora: the ESC/POS raster job when it names an
// ESC/POS printer (see escpos_destino.h), otherwise the PDF through the printing system
// (the default printer when empty); NumCopias copies.
void EnviarImpressora(const TBandReport& report, const TPaper& paper, const TPdvDFeReport& config,
                      const std::string& titulo);

// The full name of the PDF file of a report titled `titulo`: NomeDocumento, or the title
// when there is none, in PathPDF unless it names a folder itself; extension ".pdf".
std::string ArquivoPDFRelatorio(const TPdvDFeReport& config, const std::string& titulo);

// The report titled `titulo` to where `filtro` says: fiNenhum the printer
// (EnviarImpressora), fiPDF the file ArquivoPDFRelatorio, whose name it returns (empty
// otherwise). Raises EPdvException for fiHTML, which no report supports.
std::string EmitirRelatorio(TPdvSATExtratoFiltro filtro, const TBandReport& report,
                            const TPaper& paper, const TPdvDFeReport& config,
                            const std::string& titulo);

}  // namespace tarvik::receipt
