/*
 * Lays out the SAT sale receipt and the cancellation receipt as bands appended to a TBandReport.
 * MontarExtrato and MontarExtratoCancelamento first reject coupons whose access key is empty or
 * malformed, and only then construct an ExtratoBuilder. The builder keeps the coupon, the
 * settings, the report, a TBandWriter over that same report and the report's width. Each section
 * method appends its bands in turn, so the order of the calls is the order on paper. LinhaItem and
 * ObservacoesFisco are also public, so item lines and fiscal notes can be computed without laying
 * out a whole receipt.
 */
#include "receipt/extrato_layout.h"

#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "base/number_format.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "receipt/band_writer.h"
#include "receipt/code128.h"
#include "receipt/extrato_formats.h"
#include "receipt/pdv_sat_extrato_report_class.h"
#include "receipt/qr_code.h"
#include "receipt/report_output.h"

namespace tarvik::receipt {
namespace {

using base::Currency;
using base::Trim;

// Height of the QR code block. It also gives the square into which each QR code is drawn.
constexpr double kQRCodeBlock = 135;
// Prepended to the QR code content in ConteudoQRCode.
const std::string kUtf8Bom = "\xEF\xBB\xBF";

// Strictly greater than a default Currency, so a zero or negative amount prints no line.
bool Positive(Currency value) { return value > Currency(); }

// Builds the receipt band by band into the report.
class ExtratoBuilder {
 public:
  // The width is read from the report once, at construction, and every section lays out against
  // that value.
  ExtratoBuilder(const cfe::TCFe& cfe, const TPdvSATExtratoReportClass& config, TBandReport& report)
      : cfe_(cfe), config_(config), report_(report), writer_(report), width_(report.Width()) {}

  void Build() {
    Company();
    Title();
    // The test block appears only for coupons issued in the homologação environment.
    if (cfe_.ide.tpAmb == cfe::taHomologacao) TestBlock();
    Legend();
    for (int i = 0; i < cfe_.Det.Count(); ++i) Item(i);
    Totals();
    Payments();
    FiscalObservations();
    Delivery();
    TaxpayerObservations();
    Footer();
  }

 private:
  TFont Shrunk(const std::string& text, TFont font, double width) const {
    return writer_.Shrunk(text, font, width);
  }
  void Centred(const std::string& text, const TFont& font) { writer_.Centred(text, font); }
  void LabelValue(const std::string& label, const std::string& value, const TFont& font,
                  double x = 0) {
    writer_.LabelValue(label, value, font, x);
  }

  void Company() {
    const cfe::TEmit& emit = cfe_.Emit;
    TBand band(report_);
    // Logo returns the x at which text may start. The company texts are centred in whatever width
    // the logo leaves free.
    const double x = TBandWriter::Logo(band, config_.PictureLogo, config_.LogoVisible,
                                       config_.LogoLargura, config_.LogoAltura);
    const double width = width_ - x;
    double y = 0;
    // band.Text returns the height it used, so y stacks the lines one under another.
    y += band.Text(x, y, width, Trim(emit.xFant), Arial(16, true), TAlign::taCenter);
    y += band.Text(x, y, width, Trim(emit.xNome), Arial(9), TAlign::taCenter);
    y += band.Text(x, y, width, Endereco(), Arial(9), TAlign::taCenter);
    std::string registro = "CNPJ:" + emit.CNPJ;
    // IE and IM are added only when they are not blank after trimming, but they are appended
    // untrimmed.
    if (!Trim(emit.IE).empty()) registro += " IE:" + emit.IE;
    if (!Trim(emit.IM).empty()) registro += " IM:" + emit.IM;
    band.Text(x, y, width, registro, Shrunk(registro, Arial(11), width), TAlign::taCenter);
    report_.Append(std::move(band));
  }

  // Builds two lines. The first holds street, number and complement. The second joins
  // neighbourhood, city and CEP with " - " and skips any that are empty.
  std::string Endereco() const {
    const cfe::TenderEmit& ender = cfe_.Emit.EnderEmit;
    std::string first = Trim(ender.xLgr);
    if (!Trim(ender.nro).empty()) first += ", " + Trim(ender.nro);
    if (!Trim(ender.xCpl).empty()) first += " - " + Trim(ender.xCpl);
    std::string second;
    auto add = [&second](const std::string& part) {
      if (part.empty()) return;
      if (!second.empty()) second += " - ";
      second += part;
    };
    add(Trim(ender.xBairro));
    add(Trim(ender.xMun));
    // A CEP of 0 counts as absent. A CEP of 1202001 prints as "01202-001".
    if (ender.CEP != 0) add(FormatarCEP(std::to_string(ender.CEP)));
    return first + "\n" + second;
  }

  void Title() {
    // In homologação the number prints as 000000. Otherwise it is zero-padded to six, so 4453
    // becomes "004453".
    const std::string numero = cfe_.ide.tpAmb == cfe::taHomologacao
                                   ? "000000"
                                   : base::PadLeft(std::to_string(cfe_.ide.nCFe), 6, '0');
    const std::string title = "EXTRATO N° " + numero + " do CUPOM FISCAL ELETRÔNICO - SAT";
    report_.Space(7);
    Centred(title, Shrunk(title, Arial(9, true), width_));
    report_.Space(7);
  }

  void TestBlock() {
    Centred("= T E S T E =", Arial(9, true));
    report_.Space(9);
    const std::string arrows(45, '>');
    for (int i = 0; i < 3; ++i) Centred(arrows, Arial(9));
    report_.Space(9);
  }

  void Legend() {
    TBand band(report_);
    const double height =
        band.Text(0, 0, width_, "#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$", Arial(9),
                  TAlign::taCenter);
    band.Line(height + 1, TLineStyle::lsDotted);
    report_.Append(std::move(band));
    report_.Space(2);
  }

  void Item(int index) {
    const cfe::TDetCollectionItem& det = cfe_.Det[index];
    const TFont font = Arial(9);
    // The number column is as wide as "000 ". The value column is wide enough for "99.999,99" or
    // the item's own value, whichever is wider, plus 1.
    const double number_width = report_.TextWidth("000 ", font);
    const double value_width = std::max(report_.TextWidth("99.999,99", font),
                                        report_.TextWidth(Money(det.Prod.vProd), font)) +
                               1;
    const double text_x = number_width;
    const double text_width = width_ - number_width - value_width - 2;
    // Counts how many "*" fit the text box and subtracts 2. LinhaItem takes the result as its line
    // length.
    const int characters = int(text_width / report_.TextWidth("*", font)) - 2;

    TBand band(report_);
    band.Text(0, 0, number_width, base::PadLeft(std::to_string(det.nItem), 3, '0'), font,
              TAlign::taLeft);
    const double height =
        ItemLine(band, LinhaItem(cfe_, index, config_, characters), text_x, text_width, font);
    // The value sits on the item text's last line, one line height above the bottom. This keeps it
    // aligned with the quantity when the text wraps.
    band.Text(width_ - value_width, height - LineHeight(font), value_width, Money(det.Prod.vProd),
              font, TAlign::taRight);
    report_.Append(std::move(band));

    // Records whether any sub-line was printed, so the spacing goes only after items that have
    // sub-lines and never after the last item.
    bool extra = false;
    auto sub = [&](const char* label, const std::string& value) {
      LabelValue(label, value, font, text_x);
      extra = true;
    };
    const cfe::TProd& prod = det.Prod;
    if (config_.ImprimeDescAcrescItem) {
      if (Positive(prod.vDesc)) sub("desconto sobre item", MinusMoney(prod.vDesc));
      if (Positive(prod.vOutro)) sub("acréscimo sobre item", PlusMoney(prod.vOutro));
      if (Positive(prod.vRatDesc))
        sub("rateio de desconto sobre subtotal", MinusMoney(prod.vRatDesc));
      if (Positive(prod.vRatAcr))
        sub("rateio de acréscimo sobre subtotal", PlusMoney(prod.vRatAcr));
    }
    const cfe::TISSQN& issqn = det.Imposto.ISSQN;
    // The ISSQN deduction and its base are printed whatever ImprimeDescAcrescItem says.
    if (Positive(issqn.vDeducISSQN)) {
      sub("Dedução para ISSQN", MinusMoney(issqn.vDeducISSQN));
      sub("Base de cálculo ISSQN", Money(issqn.vBC));
    }
    if (extra && index + 1 < cfe_.Det.Count()) report_.Space(6);
  }

  // Spaces do not align a proportional font: the quantity and price go right-aligned
  // against the value column, the code and description at the left, cut further when
  // their characters are wider than the room. Returns the line's height.
  double ItemLine(TBand& band, const TLinhaItem& linha, double x, double width,
                  const TFont& font) const {
    const std::string resto = Trim(linha.Resto);
    // Trim removes the trailing space left after the tax. A single point is added so that right
    // alignment does not clip the text.
    const double resto_width = report_.TextWidth(resto, font) + 1;
    // The 0.75 limit keeps at least a quarter of the box for the code and description.
    if (resto_width > width * 0.75)  // absurd values: the whole line wraps in its box
      return band.Text(x, 0, width, linha.Texto(), font, TAlign::taLeft);
    // The room also keeps one space between the description and the quantity.
    const double room = width - resto_width - report_.TextWidth(" ", font);
    std::string inicio = base::TrimRight(linha.Inicio);
    // Removes one character per pass until the text fits. At worst it ends with an empty string.
    while (!inicio.empty() && report_.TextWidth(inicio, font) > room)
      inicio = Utf8Left(inicio, base::Utf8Length(inicio) - 1);
    band.Text(x, 0, room, inicio, font, TAlign::taLeft);
    // Both parts are drawn at y 0, and the height of the right-aligned part is returned to Item.
    return band.Text(x + width - resto_width, 0, resto_width, resto, font, TAlign::taRight);
  }

  double LineHeight(const TFont& font) const { return writer_.LineHeight(font); }

  void Totals() {
    const cfe::TTotal& total = cfe_.Total;
    // The sign of this value chooses the line printed below. For example, vOutro 2 with vDesc 5
    // gives -3, which prints as MinusMoney(3).
    const Currency item_adjustment = total.ICMSTot.vOutro - total.ICMSTot.vDesc;
    const Currency desconto = total.DescAcrEntr.vDescSubtot;
    const Currency acrescimo = total.DescAcrEntr.vAcresSubtot;
    const TFont font = Arial(11);
    report_.Space(7);
    // The gross total is printed only when some adjustment makes it differ from the final total.
    if (!item_adjustment.IsZero() || !desconto.IsZero() || !acrescimo.IsZero())
      LabelValue("Total Bruto de Itens", Money(total.ICMSTot.vProd), font);
    if (!item_adjustment.IsZero())
      LabelValue(
          "Total de descontos / acréscimos sobre item",
          Positive(item_adjustment) ? PlusMoney(item_adjustment) : MinusMoney(-item_adjustment),
          font);
    if (Positive(desconto)) LabelValue("Desconto sobre subtotal", MinusMoney(desconto), font);
    if (Positive(acrescimo)) LabelValue("Acréscimo sobre subtotal", PlusMoney(acrescimo), font);
    LabelValue("TOTAL R$", Money(total.vCFe), Arial(13, true));
  }

  void Payments() {
    report_.Space(6);
    for (int i = 0; i < cfe_.Pagto.Count(); ++i) {
      const cfe::TMPCollectionItem& mp = cfe_.Pagto[i];
      // Each payment is labelled with the description for its cMP code and printed in collection
      // order.
      LabelValue(cfe::CodigoMPToDescricao(mp.cMP), Money(mp.vMP), Arial(11));
    }
    if (Positive(cfe_.Pagto.vTroco)) LabelValue("Troco R$", Money(cfe_.Pagto.vTroco), Arial(13));
  }

  void FiscalObservations() {
    const std::vector<std::string> entries = ObservacoesFisco(cfe_);
    if (entries.empty()) return;
    report_.Space(6);
    for (const std::string& entry : entries) {
      TBand band(report_);
      band.Text(0, 0, width_, entry, Arial(9), TAlign::taLeft);
      report_.Append(std::move(band));
    }
  }

  // Skipped when street, number, complement, neighbourhood and city are all blank. The UF alone
  // does not print the block.
  void Delivery() {
    const cfe::TEntrega& entrega = cfe_.Entrega;
    if (Trim(entrega.xLgr).empty() && Trim(entrega.nro).empty() && Trim(entrega.xCpl).empty() &&
        Trim(entrega.xBairro).empty() && Trim(entrega.xMun).empty())
      return;
    std::string text = "ENDEREÇO DE ENTREGA: " + Trim(entrega.xLgr);
    if (!Trim(entrega.nro).empty()) text += ", " + Trim(entrega.nro);
    if (!Trim(entrega.xCpl).empty()) text += " " + Trim(entrega.xCpl);
    if (!Trim(entrega.xBairro).empty()) text += " " + Trim(entrega.xBairro);
    // The UF is printed only together with the city, as "city-UF".
    if (!Trim(entrega.xMun).empty()) text += " " + Trim(entrega.xMun) + "-" + Trim(entrega.UF);
    report_.Space(6);
    TBand band(report_);
    band.Text(0, 0, width_, text, Arial(9), TAlign::taLeft);
    report_.Append(std::move(band));
  }

  void TaxpayerObservations() {
    const std::string& infCpl = cfe_.InfAdic.infCpl;
    const Currency tributos = cfe_.Total.vCFeLei12741;
    const bool show_tributos = Positive(tributos) && config_.ImprimeMsgOlhoNoImposto;
    // The heading is printed when there is a complementary text, a tax line to show, or both.
    if (infCpl.empty() && !show_tributos) return;
    report_.Space(6);
    Centred("OBSERVAÇÕES DO CONTRIBUINTE", Arial(9));
    if (!infCpl.empty()) {
      TBand band(report_);
      // Each ";" in infCpl starts a new line.
      band.Text(0, 0, width_, base::ReplaceAll(infCpl, ";", "\n"), TFont{kCourierNew, 9, true},
                TAlign::taLeft);
      report_.Append(std::move(band));
    }
    if (show_tributos) {
      TBand band(report_);
      const std::string value = Money(tributos);
      const double value_width = report_.TextWidth(value, Arial(9, true)) + 1;
      // The label gets the width left over by the value. The legal reference goes under the
      // label's height.
      const double height =
          band.Text(0, 0, width_ - value_width, "Valor aproximado dos Tributos deste Cupom",
                    Arial(9), TAlign::taLeft);
      band.Text(width_ - value_width, 0, value_width, value, Arial(9, true), TAlign::taRight);
      band.Text(0, height, width_, "(Conforme Lei Fed. 12.741/2012)", Arial(9), TAlign::taLeft);
      report_.Append(std::move(band));
    }
  }

  void Footer() {
    report_.Space(4);
    ChaveEBarras(cfe_.infCFe.ID);
    report_.Space(9);
    QRCodeBlock();
    Closing();
  }

  // The access key in groups of four and its two halves as Code 128 bars.
  void ChaveEBarras(const std::string& chave) {
    Centred(FormatarChave(chave), Arial(9));
    const double margin = kPixelsPerMm;
    // The key has passed exigir_chave, so it has 44 characters and each half has 22 of them. The
    // bars leave a margin of kPixelsPerMm on each side.
    for (const std::string& half : {chave.substr(0, 22), chave.substr(22)}) {
      TBand band(report_);
      band.Bars(margin, 3, width_ - 2 * margin, 26, Code128(half));
      report_.Append(std::move(band));
    }
  }

  // Static, so that DadosDoCupom can use it for either of the coupons on a cancellation receipt.
  static std::string ConteudoQRCode(const cfe::TCFe& cfe) {
    return kUtf8Bom + TPdvSATExtratoClass::CalcularConteudoQRCode(
                          cfe.infCFe.ID, cfe.Dest.CNPJCPF, cfe.ide.assinaturaQRCODE, cfe.Total.vCFe,
                          cfe.ide.DataHoraEmissao());
  }

  // The supplier's texts under a line, the final space and the cut mark.
  void Closing() { writer_.Footer(config_.Sistema, config_.Site, config_.EspacoFinal); }

  // Possible results are document and name, the document alone, the name alone, the fixed text
  // when ImprimeCPFNaoInformado is set, or an empty string. An empty string suppresses the
  // Consumidor heading.
  std::string Consumidor() const {
    const std::string nome = Trim(cfe_.Dest.xNome);
    const std::string documento = FormatarCNPJouCPF(cfe_.Dest.CNPJCPF);
    if (documento.empty()) {
      if (!nome.empty()) return nome;
      return config_.ImprimeCPFNaoInformado ? "CONSUMIDOR NÃO IDENTIFICADO" : "";
    }
    return nome.empty() ? documento : documento + " - " + nome;
  }

  void QRCodeBlock() {
    TBand band(report_);
    const double half = std::floor(width_ / 2);
    // The QR side takes the larger share of the width. For a width of 287, half is 143, so the QR
    // code gets 144 and the texts get 143.
    const double x = width_ - half;
    if (config_.ImprimeQRCode) band.QRCode(0, 0, x, kQRCodeBlock, TQRCode(ConteudoQRCode(cfe_), 1));

    double y = 0;
    const std::string consumidor = Consumidor();
    if (!consumidor.empty()) {
      y += band.Text(x, y, half, "Consumidor", Arial(11, true), TAlign::taCenter);
      y += band.Text(x, y, half, consumidor, Arial(9), TAlign::taCenter);
      y += 4;
    }
    // The series label is right-aligned in the first quarter of the text column, and its value is
    // left-aligned in the rest.
    const double half_of_half = std::floor(half / 2);
    const double serie_height =
        band.Text(x, y, half_of_half, "N° Série SAT ", Arial(9, true), TAlign::taRight);
    band.Text(x + half_of_half, y, half - half_of_half, FormatarSerieSAT(cfe_.ide.nserieSAT),
              Arial(9), TAlign::taLeft);
    y += serie_height;
    y += band.Text(x, y, half,
                   base::FormatDateTime("dd/mm/yyyy - hh:nn:ss", cfe_.ide.DataHoraEmissao()),
                   Arial(9), TAlign::taCenter);

    // The message sits at the bottom of the block, or under the texts when they reach it.
    TBand probe(report_);
    const double message_height =
        probe.Text(x, 0, half, config_.MsgAppQRCode, Arial(7), TAlign::taCenter) +
        probe.Text(x, 0, half, "* Valor Aproximado dos Tributos dos Itens", Arial(7),
                   TAlign::taCenter);
    // With kQRCodeBlock at 135, a message height of 20 and y at 60, the messages start at max(64,
    // 115) = 115. With y at 120 they start at 124.
    y = std::max(y + 4, kQRCodeBlock - message_height);
    y += band.Text(x, y, half, config_.MsgAppQRCode, Arial(7), TAlign::taCenter);
    band.Text(x, y, half, "* Valor Aproximado dos Tributos dos Itens", Arial(7), TAlign::taCenter);
    band.Reserve(kQRCodeBlock);
    report_.Append(std::move(band));
  }

 public:
  // The cancellation receipt: the company, the title, then the cancelled coupon's data
  // and the cancellation's, each with its series, date, key, bars and QR code.
  void BuildCancelamento(const cfe::TCFe& cancelado) {
    Company();
    Separator();
    // A cancellation does not carry tpAmb: the cancelled coupon says it.
    const bool teste =
        cfe_.ide.tpAmb == cfe::taHomologacao || cancelado.ide.tpAmb == cfe::taHomologacao;
    const std::string numero =
        teste ? "000000" : base::PadLeft(std::to_string(cfe_.ide.nCFe), 6, '0');
    Centred("EXTRATO N° " + numero, Arial(9, true));
    const std::string title = "CUPOM FISCAL ELETRÔNICO - SAT CANCELAMENTO";
    Centred(title, Shrunk(title, Arial(9, true), width_));
    if (teste) {
      report_.Space(7);
      TestBlock();
    }
    Separator();
    Heading("DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO");
    // Printed only when the cancelled coupon has a document with digits.
    const std::string documento = FormatarCNPJouCPF(cancelado.Dest.CNPJCPF);
    if (!documento.empty()) {
      TBand band(report_);
      band.Text(0, 0, width_, "CPF/CNPJ do Consumidor: " + documento, Arial(9), TAlign::taLeft);
      report_.Append(std::move(band));
    }
    LabelValue("TOTAL R$", Money(cancelado.Total.vCFe), Arial(13, true));
    report_.Space(6);
    DadosDoCupom(cancelado);
    Separator();
    Heading("DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO");
    DadosDoCupom(cfe_);
    Closing();
  }

 private:
  // A dotted line with four units of space above and below it.
  void Separator() {
    report_.Space(4);
    TBand band(report_);
    band.Line(1, TLineStyle::lsDotted);
    report_.Append(std::move(band));
    report_.Space(4);
  }

  void Heading(const std::string& text) {
    TBand band(report_);
    band.Text(0, 0, width_, text, Shrunk(text, Arial(9, true), width_), TAlign::taLeft);
    report_.Append(std::move(band));
    report_.Space(4);
  }

  // A coupon's series, date and time, key with bars and, when its signature is known,
  // its QR code centred.
  void DadosDoCupom(const cfe::TCFe& cfe) {
    Centred("SAT No. " + FormatarSerieSAT(cfe.ide.nserieSAT), Arial(9, true));
    Centred(base::FormatDateTime("dd/mm/yyyy - hh:nn:ss", cfe.ide.DataHoraEmissao()), Arial(9));
    report_.Space(4);
    ChaveEBarras(cfe.infCFe.ID);
    // When the QR code is skipped, the space that would precede it is skipped as well.
    if (!config_.ImprimeQRCode || cfe.ide.assinaturaQRCODE.empty()) return;
    report_.Space(9);
    TBand band(report_);
    band.QRCode(0, 0, width_, kQRCodeBlock, TQRCode(ConteudoQRCode(cfe), 1));
    band.Reserve(kQRCodeBlock);
    report_.Append(std::move(band));
  }
  const cfe::TCFe& cfe_;
  const TPdvSATExtratoReportClass& config_;
  TBandReport& report_;
  const TBandWriter writer_;
  const double width_;
};

}  // namespace

// The Simples Nacional note comes first, then the obsFisco entries in collection order. When there
// are neither, the vector is empty and FiscalObservations prints nothing.
std::vector<std::string> ObservacoesFisco(const cfe::TCFe& cfe) {
  std::vector<std::string> entries;
  if (cfe.Emit.cRegTrib == cfe::RTSimplesNacional)
    entries.push_back("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
  for (int i = 0; i < cfe.obsFisco.Count(); ++i)
    entries.push_back(cfe.obsFisco[i].xCampo + "-" + cfe.obsFisco[i].xTexto);
  return entries;
}

TLinhaItem LinhaItem(const cfe::TCFe& cfe, int index, const TPdvSATExtratoReportClass& config,
                     int largura) {
  const cfe::TDetCollectionItem& det = cfe.Det[index];
  const cfe::TProd& prod = det.Prod;
  // The EAN replaces cProd only when ImprimeCodigoEan is set and the EAN is not blank.
  const std::string codigo =
      config.ImprimeCodigoEan && !Trim(prod.cEAN).empty() ? Trim(prod.cEAN) : Trim(prod.cProd);
  // The description fills what the rest of the line, measured with the marker
  // " [DesProd] " in its place, leaves of the line's width.
  const std::string head = codigo + " ";
  std::string tail = " " + config.FormatarQuantidade(prod.qCom) + " " + Trim(prod.uCom) + " X " +
                     base::FormatBR(prod.vUnCom, prod.EhCombustivel ? 3 : 2);
  // The trailing space after the parenthesis is part of Resto. ItemLine trims it before measuring.
  if (Positive(det.Imposto.vItem12741)) tail += " (" + Money(det.Imposto.vItem12741) + ") ";
  const std::size_t marked =
      base::Utf8Length(head) + std::string_view("[DesProd]").size() + base::Utf8Length(tail);
  // Takes the line length minus the characters of head, the nine-character marker and tail. The
  // result is 0 when largura is not positive or leaves no room.
  const std::size_t room = largura > 0 && std::size_t(largura) > marked ? largura - marked : 0;
  std::string descricao = Utf8Left(Trim(prod.xProd), room);
  // The description is padded with spaces to exactly room characters. This puts the quantity at
  // the same column on every item line of the same largura.
  descricao.append(room - base::Utf8Length(descricao), ' ');
  return {head + descricao, tail};
}

namespace {

void exigir_chave(const std::string& chave, const char* ausente) {
  if (chave.empty()) throw base::EPdvException(ausente);
  // Accepts only strings of exactly 44 characters that pass IsAllDigits.
  if (chave.size() != 44 || !base::IsAllDigits(chave))
    throw base::EPdvException("Chave de acesso inválida: \"" + chave + "\"");
}

}  // namespace

void MontarExtrato(const cfe::TCFe& cfe, const TPdvSATExtratoReportClass& config,
                   TBandReport& report) {
  exigir_chave(cfe.infCFe.ID, "Nenhum CFe carregado na memória");
  ExtratoBuilder(cfe, config, report).Build();
}

void MontarExtratoCancelamento(const cfe::TCFe& cancelamento, const cfe::TCFe& cancelado,
                               const TPdvSATExtratoReportClass& config, TBandReport& report) {
  // The cancellation is checked first, so its message is the one raised when both keys are
  // missing.
  exigir_chave(cancelamento.infCFe.ID, "Nenhum CFeCanc carregado na memória");
  exigir_chave(cancelado.infCFe.ID, "Nenhum CFe cancelado informado");
  ExtratoBuilder(cancelamento, config, report).BuildCancelamento(cancelado);
}

}  // namespace tarvik::receipt
