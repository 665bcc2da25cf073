// The rendered receipt seen from outside: its text in order (pdftotext), its QR code
// and bar codes decoded (zbarimg), for fixtures of every layout condition and for the
// real coupons of the reference data.
#include <gtest/gtest.h>

#include <functional>

#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/number_format.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "receipt/extrato_formats.h"
#include "receipt/pdv_sat_extrato_layout.h"
#include "testutil/cfe_fixture.h"
#include "testutil/paths.h"
#include "testutil/process.h"
#include "testutil/receipt_probe.h"

namespace tarvik::receipt {
namespace {

using base::Currency;
using testutil::FirstMissingInOrder;
using testutil::TempDir;

// Turns a double into the Currency type that the coupon's money fields hold.
Currency Money(double value) { return Currency::FromDouble(value); }

// The receipt of `coupon` as a PDF file in `dir`, through the PDF output.
std::filesystem::path WritePdf(const cfe::TCFe& coupon, TPdvSATExtratoLayout& extrato,
                               const TempDir& dir, const std::string& name) {
  // With the PDF filter set, ImprimirExtrato writes a file into the folder given to SetPathPDF
  // instead of printing. ArquivoPDF then returns that file's path, which the tests pass to
  // pdftotext and zbarimg.
  extrato.Filtro = TPdvSATExtratoFiltro::fiPDF;
  extrato.SetPathPDF(dir.path().string());
  extrato.SetNomeDocumento(name);
  extrato.ImprimirExtrato(&coupon);
  return extrato.ArquivoPDF();
}

// What a receipt without recipient, discounts or observations shows, in order.
const std::vector<std::string> kPlainReceipt = {
    "LOJA BRASIL",
    "LOJA BRASIL COMERCIO DE PECAS LTDA",
    "ALAMEDA BARAO DE LIMEIRA, 191",
    "CAMPOS ELISEOS - SAO PAULO - 01202-001",
    "CNPJ:60892858000130 IE:103583675116 IM:10162690",
    "EXTRATO N° 010694 do CUPOM FISCAL ELETRÔNICO - SAT",
    "#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$",
    "001 P1001 PRODUTO DE TESTE 1 1 UN X 12,10 12,10",
    "002 P1002 PRODUTO DE TESTE 2 1 UN X 11,80 11,80",
    "TOTAL R$ 23,90",
    "Dinheiro 23,90",
    "3524 1260 8928 5800 0130 5900 1445 3640 1069 4574 7522",
    "Consumidor CONSUMIDOR NÃO IDENTIFICADO",
    "N° Série SAT 001.445.364",
    "28/12/2024 - 08:32:57",
    "Consulte o QR Code pelo aplicativo \"De olho na nota\", disponível na AppStore (Apple) e "
    "PlayStore (Android)",
    "* Valor Aproximado dos Tributos dos Itens",
};

// One layout condition. `change` edits a fresh fixture coupon and layout; the strings of `shown`
// must then appear in the PDF text in their order, and none of `absent` may appear anywhere.
struct LayoutCase {
  const char* name;
  std::function<void(cfe::TCFe&, TPdvSATExtratoLayout&)> change;
  std::vector<std::string> shown;   // in this order
  // Each string here is looked up with a plain find on the whole text, so any occurrence fails the
  // case.
  std::vector<std::string> absent;
};

// Each lambda sees its own new MakeCoupon, so the edits of one case never carry into the next.
std::vector<LayoutCase> LayoutCases() {
  return {
      {"plain", [](cfe::TCFe&, TPdvSATExtratoLayout&) {}, kPlainReceipt,
       {"=TESTE=", "Total Bruto de Itens", "desconto sobre item", "Desconto sobre subtotal",
        "Troco R$", "Simples Nacional", "ENDEREÇO DE ENTREGA", "OBSERVAÇÕES DO CONTRIBUINTE",
        "Valor aproximado dos Tributos deste Cupom"}},
      {"test environment",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) { c.ide.tpAmb = cfe::taHomologacao; },
       // pdftotext reads the spaced-out "= T E S T E =" as one word.
       {"EXTRATO N° 000000 do CUPOM FISCAL ELETRÔNICO - SAT", "=TESTE=",
        std::string(45, '>'), std::string(45, '>'), std::string(45, '>'), "#|COD|DESC"},
       {"010694", std::string(46, '>')}},
      {"CPF only", [](cfe::TCFe& c, TPdvSATExtratoLayout&) { c.Dest.CNPJCPF = "12345678909"; },
       {"Consumidor 123.456.789-09 N° Série SAT"},
       {"NÃO IDENTIFICADO"}},
      {"CNPJ and name",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) {
         // A 14-digit document prints as a CNPJ (11.222.333/0001-81) and an 11-digit one as a CPF.
         // The spaces around the name do not reach the printed line, which joins document and name
         // with " - ".
         c.Dest.CNPJCPF = "11222333000181";
         c.Dest.xNome = " CLIENTE EXEMPLO LTDA ";
       },
       {"Consumidor 11.222.333/0001-81 - CLIENTE EXEMPLO LTDA N° Série SAT"},
       {"NÃO IDENTIFICADO"}},
      {"name only", [](cfe::TCFe& c, TPdvSATExtratoLayout&) { c.Dest.xNome = "MARIA"; },
       {"Consumidor MARIA N° Série SAT"}, {"NÃO IDENTIFICADO"}},
      {"fuel item",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) {
         // Fuel items show the quantity with two decimals and the unit price with three (10,50 L X
         // 5,799). An ordinary item prints its plain quantity and a two-decimal price (1 UN X
         // 12,10).
         cfe::TProd& p = c.Det[0].Prod;
         p.EhCombustivel = true;
         p.xProd = "GASOLINA COMUM";
         p.qCom = Money(10.5);
         p.uCom = "L";
         p.vUnCom = 5.799;
         p.vProd = Money(60.89);
       },
       {"001 P1001 GASOLINA COMUM 10,50 L X 5,799 60,89"}, {}},
      {"item discounts and additions",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) {
         c.Det[0].Prod.vDesc = Money(1);
         c.Det[0].Prod.vRatDesc = Money(0.25);
         c.Det[1].Prod.vOutro = Money(0.5);
         c.Det[1].Prod.vRatAcr = Money(0.1);
         c.Total.ICMSTot.vDesc = Money(1);
         c.Total.ICMSTot.vOutro = Money(0.5);
       },
       {"001 P1001", "desconto sobre item -1,00", "rateio de desconto sobre subtotal -0,25",
        "002 P1002", "acréscimo sobre item +0,50", "rateio de acréscimo sobre subtotal +0,10",
        "Total Bruto de Itens 23,90", "Total de descontos / acréscimos sobre item -0,50",
        "TOTAL R$"},
       {"Desconto sobre subtotal", "Acréscimo sobre subtotal"}},
      {"item additions above discounts",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) { c.Total.ICMSTot.vOutro = Money(2); },
       {"Total Bruto de Itens 23,90", "Total de descontos / acréscimos sobre item +2,00"}, {}},
      {"subtotal discount",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) { c.Total.DescAcrEntr.vDescSubtot = Money(2); },
       {"Total Bruto de Itens 23,90", "Desconto sobre subtotal -2,00", "TOTAL R$"},
       {"Total de descontos", "Acréscimo sobre subtotal"}},
      {"subtotal addition",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) { c.Total.DescAcrEntr.vAcresSubtot = Money(1); },
       {"Total Bruto de Itens 23,90", "Acréscimo sobre subtotal +1,00", "TOTAL R$"},
       {"Desconto sobre subtotal"}},
      {"ISSQN deduction",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) {
         // The ISSQN deduction and its base print under item 1, before item 2 starts.
         c.Det[0].Imposto.ISSQN.vDeducISSQN = Money(2);
         c.Det[0].Imposto.ISSQN.vBC = Money(10.10);
       },
       {"001 P1001", "Dedução para ISSQN -2,00", "Base de cálculo ISSQN 10,10", "002 P1002"}, {}},
      {"change and several payments",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) {
         // Payments of 1.234,50 and 13,90 against a total of 23,90 leave a change of 1.224,50.
         // Amounts of a thousand or more print with a dot as thousands separator.
         c.Pagto[0].vMP = Money(1234.5);
         cfe::TMPCollectionItem& card = c.Pagto.New();
         card.cMP = cfe::mpCartaodeCredito;
         card.vMP = Money(13.9);
         c.Pagto.vTroco = Money(1224.5);
       },
       {"TOTAL R$ 23,90", "Dinheiro 1.234,50", "Cartão de Crédito 13,90", "Troco R$ 1.224,50"},
       {}},
      {"Simples Nacional and obsFisco",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) {
         // The Simples Nacional regime adds the LC 123/2006 line. Each obsFisco entry prints as
         // xCampo-xTexto, after the payments and before the key.
         c.Emit.cRegTrib = cfe::RTSimplesNacional;
         cfe::TobsFiscoCollectionItem& obs = c.obsFisco.New();
         obs.xCampo = "xCampo1";
         obs.xTexto = "xTexto1";
       },
       {"Dinheiro 23,90", "ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional",
        "xCampo1-xTexto1", "3524 1260"},
       {}},
      {"delivery address",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) {
         // The delivery line joins street and number with a comma, then complement, district and
         // city-UF.
         c.Entrega.xLgr = "RUA DAS FLORES";
         c.Entrega.nro = "100";
         c.Entrega.xCpl = "APTO 12";
         c.Entrega.xBairro = "CENTRO";
         c.Entrega.xMun = "CAMPINAS";
         c.Entrega.UF = "SP";
       },
       {"Dinheiro 23,90", "ENDEREÇO DE ENTREGA: RUA DAS FLORES, 100 APTO 12 CENTRO CAMPINAS-SP",
        "3524 1260"},
       {}},
      {"taxpayer observations",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) {
         // infCpl is split at each ';'. The expected text has single spaces between the pieces,
         // including where ";;" left an empty piece, and no ';' may remain in the output.
         c.InfAdic.infCpl = "Vendedor: JOAO;Pedido 152;;Obrigado";
       },
       {"OBSERVAÇÕES DO CONTRIBUINTE", "Vendedor: JOAO Pedido 152 Obrigado", "3524 1260"},
       {";", "Valor aproximado dos Tributos deste Cupom"}},
      {"approximate tax",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) {
         // An item's approximate tax shows in parentheses between its unit price and its value.
         // The coupon-wide amount, with its legal reference, prints under the observations
         // heading, which appears even without infCpl.
         c.Det[0].Imposto.vItem12741 = Money(6.42);
         c.Total.vCFeLei12741 = Money(10.72);
       },
       {"001 P1001 PRODUTO DE TESTE 1 1 UN X 12,10 (6,42) 12,10", "OBSERVAÇÕES DO CONTRIBUINTE",
        "Valor aproximado dos Tributos deste Cupom 10,72", "(Conforme Lei Fed. 12.741/2012)"},
       {}},
      {"other state and footer texts",
       [](cfe::TCFe& c, TPdvSATExtratoLayout& e) {
         // With cUF 33 the footer shows the "Sua Nota Tem Valor" campaign instead of "De olho na
         // nota". Sistema and Site print as given.
         c.ide.cUF = 33;
         e.Sistema = "Sistema Tarvik";
         e.Site = "www.exemplo.com.br";
       },
       {"\"Sua Nota Tem Valor\"", "* Valor Aproximado dos Tributos dos Itens", "Sistema Tarvik",
        "www.exemplo.com.br"},
       {"De olho na nota"}},
      {"one item",
       [](cfe::TCFe& c, TPdvSATExtratoLayout&) {
         // Only the first item remains, and the total is set to its value, 12,10.
         c.Det.Delete(1);
         c.Total.vCFe = Money(12.1);
       },
       {"001 P1001", "TOTAL R$ 12,10"}, {"002 P1002"}},
  };
}

// All cases write "extrato" into one TempDir, each overwriting the PDF of the previous case.
TEST(ExtratoTest, LayoutShowsEachSectionInOrder) {
  TempDir dir;
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    auto coupon = testutil::MakeCoupon();
    TPdvSATExtratoLayout extrato;
    extrato.FormularioContinuo = true;
    c.change(*coupon, extrato);
    const std::string text = testutil::PdfText(WritePdf(*coupon, extrato, dir, "extrato"));
    // FirstMissingInOrder returns the first expected string not found after the previous match, so
    // "" means every string was found in order.
    EXPECT_EQ(FirstMissingInOrder(text, c.shown), "") << text;
    for (const std::string& absent : c.absent)
      EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
  }
}

TEST(ExtratoTest, HundredTwentyItemsAndALogo) {
  auto coupon = testutil::MakeCoupon();
  // Items 3 to 120 are added with code P1<n>, description number n and price n, as the expected
  // line for item 120 (120,00) shows.
  for (int n = 3; n <= 120; ++n) testutil::AddItem(*coupon, n, n);
  TPdvSATExtratoLayout extrato;
  extrato.FormularioContinuo = true;
  extrato.PictureLogo.LoadFromFile((testutil::fixtures_dir() / "receipt/logo.jpg").string());
  TempDir dir;
  const auto pdf = WritePdf(*coupon, extrato, dir, "grande");
  const std::string text = testutil::PdfText(pdf);
  EXPECT_EQ(FirstMissingInOrder(text, {"LOJA BRASIL", "001 P1001", "060 P1060 PRODUTO DE TESTE 60",
                                       "120 P1120 PRODUTO DE TESTE 120 1 UN X 120,00 120,00",
                                       "TOTAL R$", "3524 1260"}),
            "")
      << text;
  // One page however long the roll, with the logo as an image.
  const testutil::CommandResult images =
      testutil::RunCommand("/usr/bin/pdfimages", {"-list", pdf.string()}, dir.path());
  // pdfimages -list reports the embedded logo at 308 by 200 pixels.
  EXPECT_NE(images.output.find("308   200"), std::string::npos) << images.output;
  const auto png = testutil::PdfToPng(pdf, 100);
  EXPECT_TRUE(std::filesystem::exists(png));
  const testutil::CommandResult info =
      testutil::RunCommand("/usr/bin/pdfinfo", {pdf.string()}, dir.path());
  // Blanks are collapsed because pdfinfo pads its values. The continuous form keeps all 120 items
  // on a single page.
  EXPECT_NE(testutil::CollapseBlanks(info.output).find("Pages: 1 "), std::string::npos)
      << info.output;
}

// The QR code holds the five fields, the bar codes the two halves of the key, in the
// PDF rasterised at 300 dpi and in the PNG output alike.
TEST(ExtratoTest, SymbolsDecode) {
  struct Case {
    const char* name;
    std::function<void(cfe::TCFe&)> change;
    std::string qr;
  };
  // The key and signature come from the MakeCoupon fixture, and the QR content must repeat them
  // unchanged.
  const std::string key = "35241260892858000130590014453640106945747522";
  const std::string signature = "Gf0GBKOFWpBWS3fTjyZEVqDiThhWBIshySV79Li8gNDD/xnwDKdcLYusB+ed==";
  const Case cases[] = {
      {"no recipient", [](cfe::TCFe&) {}, key + "|20241228083257|23.90||" + signature},
      {"CPF", [](cfe::TCFe& c) { c.Dest.CNPJCPF = "12345678909"; },
       key + "|20241228083257|23.90|12345678909|" + signature},
      {"large total",
       [](cfe::TCFe& c) { c.Total.vCFe = Money(12345.6); },
       key + "|20241228083257|12345.60||" + signature},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto coupon = testutil::MakeCoupon();
    c.change(*coupon);
    TPdvSATExtratoLayout extrato;
    extrato.FormularioContinuo = true;
    // QR content is key|yyyymmddhhmmss|total|recipient document|signature. The total uses a dot
    // and two decimals with no thousands separator, e.g. 12345.6 → "12345.60".
    const std::set<std::string> want = {"QR-Code:" + c.qr, "CODE-128:" + key.substr(0, 22),
                                        "CODE-128:" + key.substr(22)};
    const auto pdf = WritePdf(*coupon, extrato, dir, "simbolos");
    // The decoded set must be exactly these three symbols, with no extras and none missing.
    EXPECT_EQ(testutil::DecodeSymbols(testutil::PdfToPng(pdf, 300)), want);
    const auto png = dir / "simbolos-saida.png";
    // GerarPNG returns the PNG bytes directly. They are written out only so that zbarimg can read
    // them.
    base::WriteFileAtomic(png, extrato.GerarPNG(*coupon, 300));
    EXPECT_EQ(testutil::DecodeSymbols(png), want);
  }
}

// Skipped without the sample data. Each .xml sample has its expected lines built from its own
// fields, so no text is fixed in the test.
TEST(ExtratoTest, RealCoupons) {
  TARVIK_REQUIRE_DATA("cfe-samples");
  TempDir dir;
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testutil::data_dir() / "cfe-samples")) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++seen;
    cfe::TCFe coupon;
    coupon.LoadFromFile(entry.path().string());
    TPdvSATExtratoLayout extrato;
    extrato.FormularioContinuo = true;
    const auto pdf = WritePdf(coupon, extrato, dir, "real");
    const std::string text = testutil::PdfText(pdf);

    std::vector<std::string> shown = {
        coupon.Emit.xNome,
        "CNPJ:" + coupon.Emit.CNPJ,
        "EXTRATO N° " + base::PadLeft(std::to_string(coupon.ide.nCFe), 6, '0'),
        "#|COD|DESC"};
    for (int i = 0; i < coupon.Det.Count(); ++i)
      shown.push_back(base::PadLeft(std::to_string(coupon.Det[i].nItem), 3, '0') + " " +
                      base::Trim(coupon.Det[i].Prod.cProd));
    shown.push_back("TOTAL R$ " + base::FormatBR(coupon.Total.vCFe, 2));
    shown.push_back(FormatarChave(coupon.infCFe.ID));
    shown.push_back("N° Série SAT " + FormatarSerieSAT(coupon.ide.nserieSAT));
    EXPECT_EQ(FirstMissingInOrder(text, shown), "") << text;

    const std::string& key = coupon.infCFe.ID;
    // The expected QR content is built by the same CalcularConteudoQRCode that the layout uses,
    // from the coupon's key, recipient, signature, total and emission time.
    const std::set<std::string> want = {
        "QR-Code:" + TPdvSATExtratoClass::CalcularConteudoQRCode(
                         key, coupon.Dest.CNPJCPF, coupon.ide.assinaturaQRCODE,
                         coupon.Total.vCFe, coupon.ide.DataHoraEmissao()),
        "CODE-128:" + key.substr(0, 22), "CODE-128:" + key.substr(22)};
    EXPECT_EQ(testutil::DecodeSymbols(testutil::PdfToPng(pdf, 300)), want);
  }
  // Counts the samples actually checked, so an empty or changed data folder fails instead of
  // passing silently.
  EXPECT_EQ(seen, 5);
}

TEST(ExtratoTest, AbsurdlyLongTextsStayDefined) {
  TempDir dir;
  auto coupon = testutil::MakeCoupon();
  // The 5000-character description is far wider than its column, so its trailing " FIM" must be
  // cut off.
  coupon->Det[0].Prod.xProd = std::string(5000, 'X') + " FIM";
  std::string infCpl;
  // Builds 200 observation lines of about 100 characters each, separated by ';', to check that
  // every one is printed.
  for (int i = 0; i < 200; ++i) infCpl += "linha " + std::to_string(i) + " " + std::string(90, 'o') + ";";
  coupon->InfAdic.infCpl = infCpl + "ultima";
  TPdvSATExtratoLayout extrato;
  extrato.FormularioContinuo = true;
  const std::string text = testutil::PdfText(WritePdf(*coupon, extrato, dir, "longo"));
  // The description is cut to its room: the item stays one line with its numbers.
  EXPECT_EQ(FirstMissingInOrder(text, {"001 P1001 XXXXXXXXXX", "X 1 UN X 12,10 12,10", "002 P1002",
                                       "linha 0 ooo", "linha 199", "ultima", "3524 1260"}),
            "")
      << text.substr(0, 2000);
  EXPECT_EQ(text.find("FIM"), std::string::npos);

  // A receipt too long for one raster image is refused by the PNG output alone.
  coupon->InfAdic.infCpl = std::string(150000, 'o');
  EXPECT_THROW(extrato.GerarPNG(*coupon, 300), base::EPdvException);
  EXPECT_GT(extrato.GerarPDF(*coupon).size(), 1000u);
}

TEST(ExtratoTest, FailedExportLeavesTheOldFile) {
  TempDir dir;
  // A file already exists under the target name, holding the text "antigo".
  testutil::write_file(dir / "satcfe.pdf", "antigo");
  auto coupon = testutil::MakeCoupon();
  // A coupon with an empty key counts as no coupon loaded, so the export must refuse.
  coupon->infCFe.ID.clear();
  TPdvSATExtratoLayout extrato;
  extrato.Filtro = TPdvSATExtratoFiltro::fiPDF;
  extrato.SetPathPDF((dir / "satcfe.pdf").string());
  try {
    extrato.ImprimirExtrato(coupon.get());
    FAIL() << "exported a coupon without key";
  } catch (const base::EPdvException& error) {
    EXPECT_STREQ(error.what(), "Nenhum CFe carregado na memória");
  }
  EXPECT_EQ(testutil::read_file(dir / "satcfe.pdf"), "antigo");
  // The folder still holds exactly one entry, so the failed export left no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  // After the failure ArquivoPDF reports no file written.
  EXPECT_EQ(extrato.ArquivoPDF(), "");

  // The same export with a key replaces the file whole and remembers its name.
  coupon->infCFe.ID = "35241260892858000130590014453640106945747522";
  extrato.ImprimirExtrato(coupon.get());
  // A path given to SetPathPDF that ends in a file name is used as that file's name, not as a
  // folder.
  EXPECT_EQ(extrato.ArquivoPDF(), (dir / "satcfe.pdf").string());
  EXPECT_TRUE(testutil::read_file(dir / "satcfe.pdf").starts_with("%PDF-"));
}

}  // namespace
}  // namespace tarvik::receipt
