/*
 * Lays out a coupon with the band renderer on the roll paper of the settings, then renders it as
 * PDF, PNG, ESC/POS or through the configured output. Each entry point builds its own LaidOut, so
 * every call lays out the receipt again with the settings of that moment. Imprimir records the
 * written PDF's name in ArquivoPDF.
 */
#include "receipt/pdv_sat_extrato_layout.h"

#include "base/exceptions.h"
#include "cfe/cfe.h"
#include "receipt/band_report.h"
#include "receipt/escpos_job.h"
#include "receipt/extrato_formats.h"
#include "receipt/extrato_layout.h"
#include "receipt/report_output.h"
#include "receipt/report_printing.h"

namespace tarvik::receipt {

namespace {

// The receipt laid out on the roll of the settings.
struct LaidOut {
  // Members are built in the order they are declared: paper before report. The report's width
  // therefore comes from the paper just built from LarguraBobina and the margins.
  LaidOut(const cfe::TCFe& cfe, const TPdvSATExtratoReportClass& config)
      : paper(PapelBobina(config, config.LarguraBobina)), report(PrintableWidth(paper)) {
    if (config.LayOut != TLayOut::loCancelamento) {
      MontarExtrato(cfe, config, report);
    } else {
      // The cancellation layout needs the cancelled coupon. ImprimirExtratoCancelamento supplies
      // it, but a direct call with that layout and no CFeCancelado throws here.
      if (!config.CFeCancelado) throw base::EPdvException("Nenhum CFe cancelado informado");
      MontarExtratoCancelamento(cfe, *config.CFeCancelado, config, report);
    }
  }
  const TPaper paper;
  TBandReport report;
};

}  // namespace

TPdvSATExtratoLayout::TPdvSATExtratoLayout() = default;
TPdvSATExtratoLayout::~TPdvSATExtratoLayout() = default;

std::string TPdvSATExtratoLayout::Titulo(const cfe::TCFe& cfe) {
  // The same title becomes the PDF's metadata title and the base of its file name.
  return "CFe-" + FormatarChave(cfe.infCFe.ID, '_');
}

std::string TPdvSATExtratoLayout::GerarPDF(const cfe::TCFe& cfe) const {
  const LaidOut extrato(cfe, *this);
  return RenderPDF(extrato.report, extrato.paper, Titulo(cfe));
}

std::string TPdvSATExtratoLayout::GerarPNG(const cfe::TCFe& cfe, double dpi) const {
  const LaidOut extrato(cfe, *this);
  return RenderPNG(extrato.report, extrato.paper, dpi);
}

std::string TPdvSATExtratoLayout::GerarEscPos(const cfe::TCFe& cfe, double dpi) const {
  const LaidOut extrato(cfe, *this);
  // The copy count is passed along, so the one job holds every copy.
  return TrabalhoEscPos(RenderMonochrome(extrato.report, extrato.paper, dpi), NumCopias());
}

std::string TPdvSATExtratoLayout::NomeArquivoPDF(const cfe::TCFe& cfe) const {
  return ArquivoPDFRelatorio(*this, Titulo(cfe));
}

void TPdvSATExtratoLayout::Imprimir(const cfe::TCFe& cfe) {
  const LaidOut extrato(cfe, *this);
  const std::string file =
      EmitirRelatorio(Filtro, extrato.report, extrato.paper, *this, Titulo(cfe));
  // When the output wrote no file, ArquivoPDF keeps the name of the last one written.
  if (!file.empty()) SetArquivoPDF(file);
}

}  // namespace tarvik::receipt
