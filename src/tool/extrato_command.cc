// tarvik-tool extrato: the receipt of a coupon file as PDF or PNG, or printed through
// CUPS or straight to an ESC/POS printer. A cancellation file (ADC….xml) gives the
// cancellation receipt; the cancelled coupon's own file (--cupom, else AD<key>.xml
// beside it or in the "Vendas" folder beside its folder) adds that coupon's QR code.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/file_util.h"
#include "cfe/cfe.h"
#include "receipt/escpos_destino.h"
#include "receipt/pdv_sat_extrato_layout.h"
#include "sat/cfe_canc.h"
#include "tool/command.h"

namespace tarvik::tool {
namespace {

constexpr double kPngDpi = 300;

bool eh_cancelamento(const std::string& bytes) {
  return bytes.find("<CFeCanc") != std::string::npos;
}

// The coupon that `canc` cancels: its file when found, else what the cancellation says.
void cupom_cancelado(const sat::TCFeCanc& canc, const std::filesystem::path& arquivo,
                     const std::optional<std::string>& dado, cfe::TCFe& cancelado) {
  const std::string nome =
      "AD" + canc.chCanc.substr(std::min<size_t>(3, canc.chCanc.size())) + ".xml";
  const std::filesystem::path pasta = arquivo.parent_path();
  for (const std::filesystem::path& candidato :
       {dado ? std::filesystem::path(*dado) : std::filesystem::path(), pasta / nome,
        pasta.parent_path() / "Vendas" / nome}) {
    if (!candidato.empty() && std::filesystem::exists(candidato)) {
      cancelado.LoadFromFile(candidato.string());
      return;
    }
  }
  canc.CupomCancelado(cancelado);
}

}  // namespace

int RunExtrato(const Args& args) {
  std::string coupon;
  std::optional<std::string> pdf, png, printer, escpos, logo, original;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string>* target = arg == "--pdf"          ? &pdf
                                         : arg == "--png"        ? &png
                                         : arg == "--impressora" ? &printer
                                         : arg == "--escpos"     ? &escpos
                                         : arg == "--logo"       ? &logo
                                         : arg == "--cupom"      ? &original
                                                                 : nullptr;
    if (target) {
      *target = value();
      if (!*target) return kBadUsage;
    } else if (coupon.empty() && !arg.starts_with("--")) {
      coupon = arg;
    } else {
      return kBadUsage;
    }
  }
  if (coupon.empty() || (printer && escpos)) return kBadUsage;
  if (escpos) receipt::LerDestinoEscPos(*escpos);  // a bad one fails before any output

  cfe::TCFe cfe;
  cfe::TCFe cancelado;
  const bool cancelamento = eh_cancelamento(base::ReadWholeFile(coupon));
  if (cancelamento) {
    sat::TCFeCanc canc;
    canc.SetXMLString(base::ReadWholeFile(coupon));
    canc.ComoCupom(cfe);
    cupom_cancelado(canc, coupon, original, cancelado);
  } else {
    cfe.LoadFromFile(coupon);
  }
  receipt::TPdvSATExtratoLayout extrato;
  extrato.MostraPreview = false;
  extrato.FormularioContinuo = true;
  extrato.MsgAppQRCode = receipt::TPdvSATExtratoClass::MensagemAppQRCode(cfe.ide.cUF);
  if (logo) extrato.PictureLogo.LoadFromFile(*logo);

  auto imprimir = [&] {
    if (cancelamento)
      extrato.ImprimirExtratoCancelamento(cfe, cancelado);
    else
      extrato.ImprimirExtrato(&cfe);
  };
  if (png) {
    if (cancelamento) {
      extrato.LayOut = receipt::TLayOut::loCancelamento;
      extrato.CFeCancelado = &cancelado;
    }
    base::WriteFileAtomic(*png, extrato.GerarPNG(cfe, kPngDpi));
    extrato.LayOut = receipt::TLayOut::loCompleto;
    std::printf("%s\n", png->c_str());
  }
  if (pdf) {
    extrato.Filtro = receipt::TPdvSATExtratoFiltro::fiPDF;
    extrato.SetNomeDocumento(std::filesystem::absolute(*pdf).string());
    imprimir();
    std::printf("%s\n", extrato.ArquivoPDF().c_str());
  }
  if (printer || escpos || (!png && !pdf)) {
    extrato.Filtro = receipt::TPdvSATExtratoFiltro::fiNenhum;
    extrato.Impressora = printer.value_or("");
    if (escpos)
      extrato.Impressora = receipt::EhDestinoEscPos(*escpos) ? *escpos : "escpos:" + *escpos;
    imprimir();
  }
  return 0;
}

}  // namespace tarvik::tool
