#include "receipt/pdv_sat_extrato_layout.h"

#include <cmath>
#include <filesystem>

#include "base/exceptions.h"
#include "base/file_util.h"
#include "cfe/cfe.h"
#include "platform/printer.h"
#include "receipt/band_report.h"
#include "receipt/escpos_destino.h"
#include "receipt/escpos_job.h"
#include "receipt/escpos_printer.h"
#include "receipt/extrato_formats.h"
#include "receipt/extrato_layout.h"
#include "receipt/report_output.h"

namespace tarvik::receipt {

namespace {

// The roll: LarguraBobina to the nearest millimetre (302 pixels give 80 mm).
TPaper Papel(const TPdvSATExtratoReportClass& config) {
  TPaper paper;
  paper.WidthMm = std::round(config.LarguraBobina / kPixelsPerMm);
  paper.MargemSuperior = config.MargemSuperior;
  paper.MargemInferior = config.MargemInferior;
  paper.MargemEsquerda = config.MargemEsquerda;
  paper.MargemDireita = config.MargemDireita;
  paper.Continuo = config.FormularioContinuo;
  return paper;
}

// The receipt laid out on the roll of the settings.
struct LaidOut {
  LaidOut(const cfe::TCFe& cfe, const TPdvSATExtratoReportClass& config)
      : paper(Papel(config)), report(PrintableWidth(paper)) {
    if (config.LayOut != TLayOut::loCancelamento) {
      MontarExtrato(cfe, config, report);
    } else {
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
  return TrabalhoEscPos(RenderMonochrome(extrato.report, extrato.paper, dpi), NumCopias());
}

std::string TPdvSATExtratoLayout::NomeArquivoPDF(const cfe::TCFe& cfe) const {
  std::filesystem::path name(NomeDocumento().empty() ? Titulo(cfe) : NomeDocumento());
  if (!name.has_parent_path()) name = std::filesystem::path(PathPDF()) / name;
  name.replace_extension(".pdf");
  return name.string();
}

void TPdvSATExtratoLayout::Imprimir(const cfe::TCFe& cfe) {
  switch (Filtro) {
    case TPdvSATExtratoFiltro::fiNenhum: {
      // No dialog and no preview on a service: the job goes straight to the printer.
      if (EhDestinoEscPos(Impressora)) {
        const TDestinoEscPos destino = LerDestinoEscPos(Impressora);
        ImprimirEscPos(destino, GerarEscPos(cfe, destino.Dpi));
        return;
      }
      const LaidOut extrato(cfe, *this);
      platform::PrintPDF(
          Impressora, Titulo(cfe), RenderPDF(extrato.report, extrato.paper, Titulo(cfe)),
          {extrato.paper.WidthMm, PageHeightMm(extrato.report, extrato.paper)}, NumCopias());
      return;
    }
    case TPdvSATExtratoFiltro::fiPDF: {
      const std::string file = NomeArquivoPDF(cfe);
      const std::string pdf = GerarPDF(cfe);
      std::filesystem::create_directories(std::filesystem::path(file).parent_path());
      base::WriteFileAtomic(file, pdf);
      SetArquivoPDF(file);
      return;
    }
    case TPdvSATExtratoFiltro::fiHTML:
      break;
  }
  throw base::EPdvException("Saída HTML do extrato não suportada");
}

}  // namespace tarvik::receipt
