// tarvik-tool extrato: the receipt of a coupon file, or the DANFE of an NFC-e file, as
// PDF or PNG, or printed through CUPS or straight to an ESC/POS printer. A cancellation
// file (ADC….xml) gives the cancellation receipt; the cancelled coupon's own file
// (--cupom, else AD<key>.xml beside it or in the "Vendas" folder beside its folder) adds
// that coupon's QR code.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/file_util.h"
#include "cfe/cfe.h"
#include "receipt/danfe_nfce.h"
#include "receipt/danfe_nfce_layout.h"
#include "receipt/danfe_nfce_nfe.h"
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

struct Saidas {
  std::optional<std::string> pdf, png, printer, escpos;
};

// The outputs asked for, in order PNG, PDF, printer (the default one when no output is
// named); `imprimir` renders `documento` with the layout's Filtro.
template <typename Layout, typename Documento, typename Imprimir>
void Gerar(Layout& layout, const Documento& documento, const Saidas& saidas, Imprimir imprimir) {
  layout.MostraPreview = false;
  layout.FormularioContinuo = true;
  if (saidas.png) {
    base::WriteFileAtomic(*saidas.png, layout.GerarPNG(documento, kPngDpi));
    std::printf("%s\n", saidas.png->c_str());
  }
  if (saidas.pdf) {
    layout.Filtro = receipt::TPdvSATExtratoFiltro::fiPDF;
    layout.SetNomeDocumento(std::filesystem::absolute(*saidas.pdf).string());
    imprimir();
    std::printf("%s\n", layout.ArquivoPDF().c_str());
  }
  if (saidas.printer || saidas.escpos || (!saidas.png && !saidas.pdf)) {
    layout.Filtro = receipt::TPdvSATExtratoFiltro::fiNenhum;
    layout.Impressora = saidas.printer.value_or("");
    if (saidas.escpos)
      layout.Impressora =
          receipt::EhDestinoEscPos(*saidas.escpos) ? *saidas.escpos : "escpos:" + *saidas.escpos;
    imprimir();
  }
}

}  // namespace

int RunExtrato(const Args& args) {
  std::string coupon;
  Saidas saidas;
  std::optional<std::string> logo, original;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string>* target = arg == "--pdf"          ? &saidas.pdf
                                         : arg == "--png"        ? &saidas.png
                                         : arg == "--impressora" ? &saidas.printer
                                         : arg == "--escpos"     ? &saidas.escpos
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
  if (coupon.empty() || (saidas.printer && saidas.escpos)) return kBadUsage;
  if (saidas.escpos)
    receipt::LerDestinoEscPos(*saidas.escpos);  // a bad one fails before any output

  const std::string bytes = base::ReadWholeFile(coupon);
  if (receipt::EhDocumentoNFe(bytes)) {
    const receipt::TDanfeNFCe danfe = receipt::LerDanfeNFCe(bytes);
    receipt::TDanfeNFCeLayout layout;
    if (logo) layout.PictureLogo.LoadFromFile(*logo);
    Gerar(layout, danfe, saidas, [&] { layout.Imprimir(danfe); });
    return 0;
  }
  cfe::TCFe cfe;
  cfe::TCFe cancelado;
  const bool cancelamento = eh_cancelamento(bytes);
  if (cancelamento) {
    sat::TCFeCanc canc;
    canc.SetXMLString(bytes);
    canc.ComoCupom(cfe);
    cupom_cancelado(canc, coupon, original, cancelado);
  } else {
    cfe.LoadFromFile(coupon);
  }
  receipt::TPdvSATExtratoLayout extrato;
  extrato.MsgAppQRCode = receipt::TPdvSATExtratoClass::MensagemAppQRCode(cfe.ide.cUF);
  if (logo) extrato.PictureLogo.LoadFromFile(*logo);
  if (cancelamento) {
    extrato.LayOut = receipt::TLayOut::loCancelamento;  // for the PNG
    extrato.CFeCancelado = &cancelado;
    Gerar(extrato, cfe, saidas, [&] { extrato.ImprimirExtratoCancelamento(cfe, cancelado); });
  } else {
    Gerar(extrato, cfe, saidas, [&] { extrato.ImprimirExtrato(&cfe); });
  }
  return 0;
}

}  // namespace tarvik::tool
