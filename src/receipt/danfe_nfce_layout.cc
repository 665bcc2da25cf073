/*
 * Each output builds a LaidOut from the note and these settings, which picks the roll's paper with
 * PapelBobina and lays the bands out with MontarDANFE into a report as wide as that paper's
 * printable width. The report and the paper then go to one renderer: PDF text, a PNG image, a
 * monochrome image wrapped as an ESC/POS job, or EmitirRelatorio for the printer or PDF file
 * chosen by Filtro. The layout is rebuilt on every call, so a change to the settings shows in the
 * next output.
 */
#include "receipt/danfe_nfce_layout.h"

#include "base/exceptions.h"
#include "receipt/band_report.h"
#include "receipt/danfe_nfce.h"
#include "receipt/danfe_nfce_bandas.h"
#include "receipt/escpos_job.h"
#include "receipt/extrato_formats.h"
#include "receipt/report_output.h"
#include "receipt/report_printing.h"

namespace tarvik::receipt {
namespace {

// The DANFE laid out on the roll of the settings.
struct LaidOut {
  // Any EPdvException from MontarDANFE leaves this constructor, so no output is rendered for a
  // note without its key or QR code.
  LaidOut(const TDanfeNFCe& danfe, const TDanfeNFCeLayout& config)
      : paper(PapelBobina(config, config.LarguraBobina)), report(PrintableWidth(paper)) {
    MontarDANFE(danfe, config, report);
  }
  // paper must stay declared before report: members are initialised in declaration order, and
  // report's width is read from paper.
  const TPaper paper;
  TBandReport report;
};

}  // namespace

// Sistema is not a member of this class, so it comes from TPdvDFeReport.
TDanfeNFCeLayout::TDanfeNFCeLayout() { Sistema = "Tarvik - NFC-e"; }
TDanfeNFCeLayout::~TDanfeNFCeLayout() = default;

std::string TDanfeNFCeLayout::Titulo(const TDanfeNFCe& danfe) {
  return "NFCe-" + FormatarChave(danfe.Chave, '_');
}

std::string TDanfeNFCeLayout::NomeArquivoPDF(const TDanfeNFCe& danfe) const {
  return ArquivoPDFRelatorio(*this, Titulo(danfe));
}

std::string TDanfeNFCeLayout::GerarPDF(const TDanfeNFCe& danfe) const {
  const LaidOut laid(danfe, *this);
  return RenderPDF(laid.report, laid.paper, Titulo(danfe));
}

std::string TDanfeNFCeLayout::GerarPNG(const TDanfeNFCe& danfe, double dpi) const {
  const LaidOut laid(danfe, *this);
  return RenderPNG(laid.report, laid.paper, dpi);
}

std::string TDanfeNFCeLayout::GerarEscPos(const TDanfeNFCe& danfe, double dpi) const {
  const LaidOut laid(danfe, *this);
  // The image is rendered at the printer's dpi, and NumCopias gives the copies the job repeats.
  return TrabalhoEscPos(RenderMonochrome(laid.report, laid.paper, dpi), NumCopias());
}

void TDanfeNFCeLayout::Imprimir(const TDanfeNFCe& danfe) {
  const LaidOut laid(danfe, *this);
  // EmitirRelatorio returns the written file name, or empty when nothing was written, so
  // ArquivoPDF keeps its last value in that case.
  const std::string file = EmitirRelatorio(Filtro, laid.report, laid.paper, *this, Titulo(danfe));
  if (!file.empty()) SetArquivoPDF(file);
}

}  // namespace tarvik::receipt
