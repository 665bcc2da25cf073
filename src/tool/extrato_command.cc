// tarvik-tool extrato: the receipt of a coupon file as PDF or PNG, or printed through
// CUPS or straight to an ESC/POS printer.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/file_util.h"
#include "cfe/cfe.h"
#include "receipt/escpos_destino.h"
#include "receipt/pdv_sat_extrato_layout.h"
#include "tool/command.h"

namespace tarvik::tool {
namespace {

constexpr double kPngDpi = 300;

}  // namespace

int RunExtrato(const Args& args) {
  std::string coupon;
  std::optional<std::string> pdf, png, printer, escpos, logo;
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
  cfe.LoadFromFile(coupon);
  receipt::TPdvSATExtratoLayout extrato;
  extrato.MostraPreview = false;
  extrato.FormularioContinuo = true;
  extrato.MsgAppQRCode = receipt::TPdvSATExtratoClass::MensagemAppQRCode(cfe.ide.cUF);
  if (logo) extrato.PictureLogo.LoadFromFile(*logo);

  if (png) {
    base::WriteFileAtomic(*png, extrato.GerarPNG(cfe, kPngDpi));
    std::printf("%s\n", png->c_str());
  }
  if (pdf) {
    extrato.Filtro = receipt::TPdvSATExtratoFiltro::fiPDF;
    extrato.SetNomeDocumento(std::filesystem::absolute(*pdf).string());
    extrato.ImprimirExtrato(&cfe);
    std::printf("%s\n", extrato.ArquivoPDF().c_str());
  }
  if (printer || escpos || (!png && !pdf)) {
    extrato.Filtro = receipt::TPdvSATExtratoFiltro::fiNenhum;
    extrato.Impressora = printer.value_or("");
    if (escpos)
      extrato.Impressora = receipt::EhDestinoEscPos(*escpos) ? *escpos : "escpos:" + *escpos;
    extrato.ImprimirExtrato(&cfe);
  }
  return 0;
}

}  // namespace tarvik::tool
