/*
 * Lays out a DANFE NFC-e on a TBandReport from a TDanfeNFCe and its layout settings; nothing is
 * drawn here. MontarDANFE checks the access key and QR code text, then DanfeBuilder::Build appends
 * the divisions in a fixed order: emitter, items, totals, key lookup and consumer, with dotted
 * rules after each. Then come an optional homologation notice, the identification with its QR
 * code, the messages and the footer. Every division appends bands through one TBandWriter, so the
 * print order is the call order.
 */
#include "receipt/danfe_nfce_bandas.h"

#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "base/number_format.h"
#include "base/text.h"
#include "receipt/band_writer.h"
#include "receipt/danfe_nfce.h"
#include "receipt/danfe_nfce_layout.h"
#include "receipt/extrato_formats.h"
#include "receipt/qr_code.h"
#include "receipt/report_output.h"

namespace tarvik::receipt {
namespace {

using base::Currency;
using base::Trim;

// The floor of the QR code's side; a longer code gets its module count times the smallest module
// instead.
constexpr double kQRCodeMinimo = 135;  // the QR code's smallest box (36 mm)
// The smallest module that thermal printers (8 dots a millimetre) and phone cameras
// still resolve: 3 dots; long URLs (up to 1000 characters) get a box that large.
constexpr double kModuloMinimo = 0.375 * kPixelsPerMm;

// Compares against a default-constructed Currency: only amounts above it print their lines.
bool Positive(Currency value) { return value > Currency(); }

// A quantity or unit price with the places of the settings, more when the note has them
// (fuel is priced to the tenth of a centavo, goods weighed to the gram), up to the 4
// of the model: the DANFE never shows a rounded value.
std::string ComCasas(double valor, int casas) {
  // Adds places from the configured count until the value has no digits past them, stopping at 4.
  // 5.499 with 2 places: 549.9 is not whole, 5499 is, so it prints 5,499. The 1e-6 tolerance
  // absorbs binary rounding error. A count of 4 or more is used as given.
  while (casas < 4) {
    const double escala = std::pow(10.0, casas);
    if (std::abs(valor * escala - std::round(valor * escala)) < 1e-6) break;
    ++casas;
  }
  return base::FormatBR(valor, casas);
}

std::string DataHora(base::TDateTime value) {
  return base::FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

// "RUA X, 100 - SALA 2\nCENTRO - SAO PAULO - SP - 01001-000", parts that are empty left out.
std::string Endereco(const TDanfeEndereco& ender) {
  std::string first = Trim(ender.xLgr);
  if (!Trim(ender.nro).empty()) first += ", " + Trim(ender.nro);
  if (!Trim(ender.xCpl).empty()) first += " - " + Trim(ender.xCpl);
  std::string second;
  for (const std::string& part : {Trim(ender.xBairro), Trim(ender.xMun), Trim(ender.UF),
                                  ender.CEP.empty() ? std::string() : FormatarCEP(ender.CEP)}) {
    if (part.empty()) continue;
    if (!second.empty()) second += " - ";
    second += part;
  }
  // The line break goes in only when both lines have text, so a blank street or city part leaves
  // one line with no stray break.
  if (first.empty() || second.empty()) return first + second;
  return first + "\n" + second;
}

class DanfeBuilder {
 public:
  DanfeBuilder(const TDanfeNFCe& danfe, const TDanfeNFCeLayout& config, TBandReport& report)
      : danfe_(danfe), config_(config), report_(report), writer_(report), width_(report.Width()) {}

  void Build() {
    Emitente();
    writer_.Rule(TLineStyle::lsDotted);
    Itens();
    writer_.Rule(TLineStyle::lsDotted);
    Totais();
    writer_.Rule(TLineStyle::lsDotted);
    ConsultaChave();
    writer_.Rule(TLineStyle::lsDotted);
    Consumidor();
    writer_.Rule(TLineStyle::lsDotted);
    if (danfe_.tpAmb == 2) {
      const std::string aviso = "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO – SEM VALOR FISCAL";
      writer_.Centred(aviso, writer_.Shrunk(aviso, Arial(10, true), width_));
      report_.Space(4);
    }
    IdentificacaoEQRCode();
    Mensagens();
    report_.Space(4);
    writer_.Footer(config_.Sistema, config_.Site, config_.EspacoFinal);
  }

 private:
  void Emitente() {
    TBand band(report_);
    // The logo's width, or 0, is where the emitter's texts start, so they are centred in the room
    // beside the logo.
    const double x = TBandWriter::Logo(band, config_.PictureLogo, config_.LogoVisible,
                                       config_.LogoLargura, config_.LogoAltura);
    const double width = width_ - x;
    // Each box's height is added to y so the next text starts below it, since boxes wrap and grow
    // with their text.
    double y = 0;
    if (!Trim(danfe_.xFant).empty())
      y += band.Text(x, y, width, Trim(danfe_.xFant), Arial(14, true), TAlign::taCenter);
    y += band.Text(x, y, width, Trim(danfe_.xNome), Arial(10, true), TAlign::taCenter);
    std::string registro = "CNPJ: " + FormatarCNPJ(danfe_.CNPJ);
    if (!Trim(danfe_.IE).empty()) registro += "  IE: " + Trim(danfe_.IE);
    y += band.Text(x, y, width, registro, writer_.Shrunk(registro, Arial(9), width),
                   TAlign::taCenter);
    // The address is the last box, so its height is not added; the band's own height covers it.
    band.Text(x, y, width, Endereco(danfe_.EnderEmit), Arial(9), TAlign::taCenter);
    report_.Append(std::move(band));
    report_.Space(4);
    // Broken where it reads well, each half on one line.
    for (const std::string titulo :
         {"DANFE NFC-e - Documento Auxiliar da Nota Fiscal", "de Consumidor Eletrônica"})
      writer_.Centred(titulo, writer_.Shrunk(titulo, Arial(9, true), width_));
  }

  void Itens() {
    const std::string legenda = "Código  Descrição  Qtde  UN  Vl Unit  Vl Total";
    writer_.Centred(legenda, writer_.Shrunk(legenda, Arial(9, true), width_));
    report_.Space(2);
    const TFont font = Arial(9);
    // The width of four zeros indents the quantity, discount and addition lines under the
    // description.
    const double indent = report_.TextWidth("0000", font);
    for (const TDanfeItem& item : danfe_.Itens) {
      writer_.Left(Trim(item.cProd) + "  " + Trim(item.xProd), font);
      const double quantidade = item.qCom.ToDouble();
      // Whole quantities use the settings' quantity format, while fractional ones get as many
      // places as they need through ComCasas. The unit price always goes through ComCasas.
      const std::string conta = (quantidade == std::floor(quantidade)
                                     ? config_.FormatarQuantidade(item.qCom)
                                     : ComCasas(quantidade, config_.CasasDecimais.qCom())) +
                                " " + Trim(item.uCom) + " x " +
                                ComCasas(item.vUnCom, config_.CasasDecimais.vUnCom());
      writer_.LabelValue(conta, Money(item.vProd), font, indent);
      // Per-item discount and addition lines print only when the setting asks for them and the
      // amount is above zero.
      if (!config_.ImprimeDescAcrescItem) continue;
      if (Positive(item.vDesc))
        writer_.LabelValue("desconto", MinusMoney(item.vDesc), font, indent);
      if (Positive(item.vOutro))
        writer_.LabelValue("acréscimo", PlusMoney(item.vOutro), font, indent);
    }
  }

  void Totais() {
    const TFont font = Arial(10);
    // The count of item entries, not the sum of their quantities.
    writer_.LabelValue("Qtde. total de itens", std::to_string(danfe_.Itens.size()), font);
    writer_.LabelValue("Valor total R$", Money(danfe_.vProd), font);
    if (Positive(danfe_.vDesc)) writer_.LabelValue("Descontos R$", MinusMoney(danfe_.vDesc), font);
    if (Positive(danfe_.vAcrescimo))
      writer_.LabelValue("Acréscimos R$", PlusMoney(danfe_.vAcrescimo), font);
    writer_.LabelValue("Valor a Pagar R$", Money(danfe_.vNF), Arial(11, true));
    report_.Space(4);
    // Column headings set out as a label and a value, so they line up with the payment rows below.
    writer_.LabelValue("FORMA DE PAGAMENTO", "VALOR PAGO R$", Arial(9, true));
    for (const TDanfePagamento& pagamento : danfe_.Pagamentos)
      writer_.LabelValue(DescricaoPagamento(pagamento), Money(pagamento.vPag), font);
    if (Positive(danfe_.vTroco)) writer_.LabelValue("Troco R$", Money(danfe_.vTroco), font);
  }

  void ConsultaChave() {
    writer_.Centred("Consulte pela Chave de Acesso em", Arial(9, true));
    writer_.Centred(Trim(danfe_.urlChave), Arial(8));
    const std::string chave = FormatarChave(danfe_.Chave);
    // Shrunk to one line so the formatted key is not split by wrapping.
    writer_.Centred(chave, writer_.Shrunk(chave, Arial(9), width_));
  }

  void Consumidor() {
    std::string documento;
    // Order of precedence: CNPJ, then CPF, then a foreign id; only the first present is printed.
    if (!danfe_.DestCNPJ.empty())
      documento = "CNPJ " + FormatarCNPJ(danfe_.DestCNPJ);
    else if (!danfe_.DestCPF.empty())
      documento = "CPF " + FormatarCPF(danfe_.DestCPF);
    else if (!Trim(danfe_.DestIdEstrangeiro).empty())
      documento = "Id. Estrangeiro " + Trim(danfe_.DestIdEstrangeiro);
    // With neither a document nor a name, one notice replaces the whole division and no address is
    // printed.
    if (documento.empty() && Trim(danfe_.DestNome).empty()) {
      writer_.Centred("CONSUMIDOR NÃO IDENTIFICADO", Arial(9, true));
      return;
    }
    writer_.Centred(documento.empty() ? "CONSUMIDOR" : "CONSUMIDOR - " + documento, Arial(9, true));
    if (!Trim(danfe_.DestNome).empty()) writer_.Centred(Trim(danfe_.DestNome), Arial(9));
    const std::string endereco = Endereco(danfe_.EnderDest);
    if (!endereco.empty()) writer_.Centred(endereco, Arial(9));
  }

  // Division 6's lines: number, series and emission; then the protocol, or the
  // contingency notice.
  std::vector<std::pair<std::string, TFont>> Identificacao() const {
    std::vector<std::pair<std::string, TFont>> lines;
    // Number padded to 9 digits and series to 3: 123 and 1 print as 000000123 and 001.
    lines.push_back({"NFC-e nº " + base::PadLeft(std::to_string(danfe_.nNF), 9, '0') + " Série " +
                         base::PadLeft(std::to_string(danfe_.serie), 3, '0') + " " +
                         DataHora(danfe_.dhEmi),
                     Arial(9, true)});
    // Contingency shows the pending notice even when nProt is set; otherwise the protocol lines
    // print only with a protocol number.
    if (danfe_.tpEmis == 9) {
      lines.push_back({"EMITIDA EM CONTINGÊNCIA", Arial(10, true)});
      lines.push_back({"Pendente de autorização", Arial(9, true)});
    } else if (!danfe_.nProt.empty()) {
      lines.push_back({"Protocolo de autorização:\n" + danfe_.nProt, Arial(9)});
      lines.push_back({"Data de autorização:\n" + DataHora(danfe_.dhRecbto), Arial(9)});
    }
    return lines;
  }

  // The QR code beside division 6 when its box fits in half the width (80 mm rolls and
  // the usual URLs), otherwise centred under it.
  void IdentificacaoEQRCode() {
    const TQRCode qrcode(danfe_.qrCode, 1, TQRCorrecao::qcM);
    // The side is the module count times the smallest module, at least 135 and at most the
    // report's width. It only decides whether the code fits beside the text and sets its size when
    // centred below.
    const double side = std::min(width_, std::max(kQRCodeMinimo, qrcode.Size() * kModuloMinimo));
    const auto lines = Identificacao();
    const double half = std::floor(width_ / 2);
    // Beside the text, the code is scaled to the square left half. The lines go in the right half
    // after a 4-pixel gap, with 3 pixels between them. Reserve(half) keeps the band at least as
    // tall as the code when the text is shorter. With a 286-pixel width, half is 143, so a side of
    // 135 fits.
    if (config_.ImprimeQRCodeLateral && side <= half) {
      TBand band(report_);
      band.QRCode(0, 0, half, half, qrcode);
      double y = 0;
      for (const auto& [text, font] : lines) {
        y += band.Text(half + 4, y, width_ - half - 4, text, font, TAlign::taLeft);
        y += 3;
      }
      band.Reserve(half);
      report_.Append(std::move(band));
      return;
    }
    // Below the text, each line is its own centred band, then 4 pixels of space, then the code
    // centred at its computed side.
    for (const auto& [text, font] : lines) writer_.Centred(text, font);
    report_.Space(4);
    TBand band(report_);
    band.QRCode((width_ - side) / 2, 0, side, side, qrcode);
    report_.Append(std::move(band));
  }

  void Mensagens() {
    const std::string infCpl = Trim(danfe_.infCpl);
    // The rule and this division print only when there is a complementary text or a positive tax
    // total.
    if (infCpl.empty() && !Positive(danfe_.vTotTrib)) return;
    writer_.Rule(TLineStyle::lsDotted);
    if (Positive(danfe_.vTotTrib))
      writer_.LabelValue("Tributos Totais Incidentes (Lei Federal 12.741/2012) R$",
                         Money(danfe_.vTotTrib), Arial(8));
    // Semicolons in infCpl become line breaks.
    if (!infCpl.empty()) writer_.Left(base::ReplaceAll(infCpl, ";", "\n"), Arial(8));
  }

  const TDanfeNFCe& danfe_;
  const TDanfeNFCeLayout& config_;
  TBandReport& report_;
  const TBandWriter writer_;
  const double width_;
};

}  // namespace

void MontarDANFE(const TDanfeNFCe& danfe, const TDanfeNFCeLayout& config, TBandReport& report) {
  // The key must be exactly 44 characters, all digits, and the QR code text must not be blank,
  // since the identification division always builds a QR code from it.
  if (danfe.Chave.size() != 44 || !base::IsAllDigits(danfe.Chave))
    throw base::EPdvException("Chave de acesso inválida: \"" + danfe.Chave + "\"");
  if (Trim(danfe.qrCode).empty())
    throw base::EPdvException("NFC-e " + danfe.Chave + " sem QR Code (infNFeSupl)");
  // The builder is a temporary that holds only references, so danfe, config and report must
  // outlive Build.
  DanfeBuilder(danfe, config, report).Build();
}

}  // namespace tarvik::receipt
