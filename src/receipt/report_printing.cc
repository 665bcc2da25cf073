/*
 * Turns a laid-out band report into output. PapelBobina builds the paper from the PDV report
 * settings. EnviarImpressora sends the report either to an ESC/POS printer as a monochrome raster
 * or to the printing system as a PDF. EmitirRelatorio chooses between that printer path and a PDF
 * file named by ArquivoPDFRelatorio and written by GravarPDF. The same TPaper feeds the rendering
 * and the page size given to the printer, so they agree on margins and length.
 */
#include "receipt/report_printing.h"

#include <cmath>
#include <filesystem>

#include "base/exceptions.h"
#include "base/file_util.h"
#include "platform/printer.h"
#include "receipt/escpos_destino.h"
#include "receipt/escpos_job.h"
#include "receipt/escpos_printer.h"
#include "receipt/pdv_dfe_report.h"

namespace tarvik::receipt {
namespace {

// Writes `pdf` whole to `arquivo`, creating its folder.
void GravarPDF(const std::string& arquivo, const std::string& pdf) {
  // Creating the folder first lets a PathPDF that does not exist yet still receive the file;
  // folders that already exist are left as they are.
  std::filesystem::create_directories(std::filesystem::path(arquivo).parent_path());
  base::WriteFileAtomic(arquivo, pdf);
}

}  // namespace

TPaper PapelBobina(const TPdvDFeReport& config, int largura_bobina) {
  TPaper paper;
  // Pixels are turned to millimetres and rounded: 302 / (96 / 25.4) is about 79.9, so 80 mm; 219
  // gives about 57.9, so 58 mm.
  paper.WidthMm = std::round(largura_bobina / kPixelsPerMm);
  paper.MargemSuperior = config.MargemSuperior;
  paper.MargemInferior = config.MargemInferior;
  paper.MargemEsquerda = config.MargemEsquerda;
  paper.MargemDireita = config.MargemDireita;
  // A non-continuous paper keeps the default HeightMm of 297, since nothing here sets it.
  paper.Continuo = config.FormularioContinuo;
  return paper;
}

void EnviarImpressora(const TBandReport& report, const TPaper& paper, const TPdvDFeReport& config,
                      const std::string& titulo) {
  // No dialog and no preview on a service: the job goes straight to the printer.
  if (EhDestinoEscPos(config.Impressora)) {
    // The destination's Dpi sets the raster resolution, so each report dot maps onto whole printer
    // dots.
    const TDestinoEscPos destino = LerDestinoEscPos(config.Impressora);
    ImprimirEscPos(
        destino, TrabalhoEscPos(RenderMonochrome(report, paper, destino.Dpi), config.NumCopias()));
    return;
  }
  // The PDF's page size goes along in millimetres; for a continuous roll PageHeightMm is the
  // content's length plus the top and bottom margins.
  platform::PrintPDF(config.Impressora, titulo, RenderPDF(report, paper, titulo),
                     {paper.WidthMm, PageHeightMm(report, paper)}, config.NumCopias());
}

std::string ArquivoPDFRelatorio(const TPdvDFeReport& config, const std::string& titulo) {
  std::filesystem::path name(config.NomeDocumento().empty() ? titulo : config.NomeDocumento());
  // Only a bare name is placed in PathPDF: "extrato" becomes PathPDF/extrato.pdf, while
  // "c:/x/extrato" keeps its own folder.
  if (!name.has_parent_path()) name = std::filesystem::path(config.PathPDF()) / name;
  // Any existing extension is replaced, so "venda.xml" gives "venda.pdf", and a title such as
  // "Extrato 1.5" gives "Extrato 1.pdf".
  name.replace_extension(".pdf");
  return name.string();
}

std::string EmitirRelatorio(TPdvSATExtratoFiltro filtro, const TBandReport& report,
                            const TPaper& paper, const TPdvDFeReport& config,
                            const std::string& titulo) {
  // There is no default case: fiHTML, and any value not listed, leaves the switch and reaches the
  // throw below.
  switch (filtro) {
    case TPdvSATExtratoFiltro::fiNenhum:
      EnviarImpressora(report, paper, config, titulo);
      return {};
    case TPdvSATExtratoFiltro::fiPDF: {
      const std::string file = ArquivoPDFRelatorio(config, titulo);
      GravarPDF(file, RenderPDF(report, paper, titulo));
      return file;
    }
    case TPdvSATExtratoFiltro::fiHTML:
      break;
  }
  throw base::EPdvException("Saída HTML do extrato não suportada");
}

}  // namespace tarvik::receipt
