// The DANFE NFC-e seen from outside, on 80 mm and 58 mm rolls: its text in order
// (pdftotext), its QR code read back (zbarimg), through the tool, ESC/POS and CUPS.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/text.h"
#include "nfe/chave.h"
#include "nfe/nfe.h"
#include "nfe/nfe_writer.h"
#include "nfe/qrcode.h"
#include "receipt/danfe_nfce.h"
#include "receipt/danfe_nfce_layout.h"
#include "receipt/danfe_nfce_nfe.h"
#include "receipt/extrato_formats.h"
#include "testutil/escpos_printout.h"
#include "testutil/paths.h"
#include "testutil/process.h"
#include "testutil/receipt_probe.h"

namespace tarvik::receipt {
namespace {

namespace fs = std::filesystem;
using base::Currency;
using testutil::FirstMissingInOrder;
using testutil::TempDir;

// kKey is the fixture's 44-digit key. kQRCode is the fixture's QR URL, and every receipt rendered
// from that fixture must carry it as its only symbol.
const std::string kKey = "35261260892858000130650010000001231456781235";
const std::string kQRCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + kKey +
                            "|2|2|1|B5CBB8A7B1329804A7C1C4833E9058FE1C326B88";

fs::path Fixture() { return testutil::fixtures_dir() / "receipt/nfce-autorizada.xml"; }
// Each call parses the fixture again, so every test changes its own copy.
TDanfeNFCe Autorizada() { return LerDanfeNFCe(testutil::read_file(Fixture())); }

// The authorized note in homologação, division by division.
const std::vector<std::string> kAutorizada = {
    "LOJA BRASIL",
    "LOJA BRASIL COMERCIO DE PECAS LTDA",
    "CNPJ: 60.892.858/0001-30 IE: 103583675116",
    "ALAMEDA BARAO DE LIMEIRA, 191 - LOJA 2",
    "CAMPOS ELISEOS - SAO PAULO - SP - 01202-001",
    "DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica",
    "Código Descrição Qtde UN Vl Unit Vl Total",
    "93288694 NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
    "4 UN x 2,35 9,40",
    "desconto -0,40",
    "MG223 MANGUEIRA DO RADIADOR SUPERIOR GOL 1.6 8V 2009 EM DIANTE",
    "1 PC x 87,90 87,90",
    "OL5W30 OLEO MOTOR 5W30 SINTETICO",
    "1,50 L x 42,00 63,00",
    "Qtde. total de itens 3",
    "Valor total R$ 160,30",
    "Descontos R$ -0,40",
    "Valor a Pagar R$ 159,90",
    "FORMA DE PAGAMENTO VALOR PAGO R$",
    "Cartão de Crédito 100,00",
    "Dinheiro 70,00",
    "Troco R$ 10,10",
    "Consulte pela Chave de Acesso em",
    "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta",
    "3526 1260 8928 5800 0130 6500 1000 0001 2314 5678 1235",
    "CONSUMIDOR - CPF 123.456.789-09",
    "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
    "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO – SEM VALOR FISCAL",
    "NFC-e nº 000000123 Série 001 16/12/2026 14:05:31",
    "Protocolo de autorização: 135260001234567",
    "Data de autorização: 16/12/2026 14:05:33",
    "Tributos Totais Incidentes (Lei Federal 12.741/2012) R$ 48,96",
    "Vendedor: ANA",
    "Pedido 4471",
    "Tarvik - NFC-e",
};

// One layout case. change edits a fresh copy of the fixture, shown must appear in the PDF text in
// the given order, and absent must appear nowhere in it.
struct LayoutCase {
  const char* name;
  std::function<void(TDanfeNFCe&)> change;
  std::vector<std::string> shown;  // in this order
  std::vector<std::string> absent;
};

std::vector<LayoutCase> LayoutCases() {
  return {
      {"authorized in homologação",
       [](TDanfeNFCe&) {},
       kAutorizada,
       {"CONSUMIDOR NÃO IDENTIFICADO", "CONTINGÊNCIA", "Pendente", "Acréscimos"}},
      {"production, no consumer, exact payment",
       [](TDanfeNFCe& d) {
         // Production with no consumer: the homologação texts go away, and a single payment of
         // exactly vNF leaves no Troco line. Clearing vDesc and adding 5.50 of acréscimo replaces
         // the Descontos line with "Acréscimos R$ +5,50".
         d.tpAmb = 1;
         d.DestCPF.clear();
         d.DestNome.clear();
         d.Pagamentos = {{"17", "", d.vNF}};
         d.vTroco = Currency();
         d.vDesc = Currency();
         d.vAcrescimo = Currency::FromDouble(5.5);
         d.infCpl.clear();
         d.vTotTrib = Currency();
       },
       {"Valor total R$ 160,30", "Acréscimos R$ +5,50", "Valor a Pagar R$", "PIX 159,90",
        "CONSUMIDOR NÃO IDENTIFICADO", "NFC-e nº 000000123",
        "Protocolo de autorização: 135260001234567", "Tarvik - NFC-e"},
       {"HOMOLOGAÇÃO", "CONSUMIDOR -", "Troco", "Descontos R$", "Tributos Totais", "Dinheiro"}},
      {"offline contingency",
       [](TDanfeNFCe& d) {
         // With no protocol and no receipt time, the authorization lines disappear, and the
         // contingency and pending texts follow the emission line.
         d.tpEmis = 9;
         d.nProt.clear();
         d.dhRecbto = 0;
       },
       {"EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO – SEM VALOR FISCAL",
        "NFC-e nº 000000123 Série 001 16/12/2026 14:05:31", "EMITIDA EM CONTINGÊNCIA",
        "Pendente de autorização"},
       {"Protocolo de autorização", "Data de autorização"}},
      {"sent, no answer yet",
       [](TDanfeNFCe& d) { d.nProt.clear(); },
       {"NFC-e nº 000000123 Série 001 16/12/2026 14:05:31", "Tributos Totais"},
       {"Protocolo de autorização", "CONTINGÊNCIA", "Pendente"}},
      {"company consumer with address",
       [](TDanfeNFCe& d) {
         // A company consumer: the CNPJ is shown formatted as 11.222.333/0001-81 and the CEP
         // 13000000 as 13000-000. No CPF may appear.
         d.DestCPF.clear();
         d.DestCNPJ = "11222333000181";
         d.DestNome = "CLIENTE EXEMPLO LTDA";
         d.EnderDest = {"RUA DAS FLORES", "10", "", "JARDIM", "CAMPINAS", "SP", "13000000"};
       },
       {"CONSUMIDOR - CNPJ 11.222.333/0001-81", "CLIENTE EXEMPLO LTDA", "RUA DAS FLORES, 10",
        "JARDIM - CAMPINAS - SP - 13000-000", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"},
       {"NÃO IDENTIFICADO", "CPF"}},
      {"fuel priced to the tenth of a centavo",
       [](TDanfeNFCe& d) {
         // The third item becomes 10.5 L at 5.799, which must print with three decimals rather
         // than rounded to 5,80. 10.5 × 5.799 = 60.8895, shown as 60,89, with a +0,25 acréscimo.
         d.Itens[2] = {"GC",
                       "GASOLINA COMUM",
                       Currency::FromDouble(10.5),
                       "L",
                       5.799,
                       Currency::FromDouble(60.89),
                       Currency(),
                       Currency::FromDouble(0.25)};
       },
       {"GC GASOLINA COMUM", "10,50 L x 5,799 60,89", "acréscimo +0,25"},
       {"5,80"}},
      {"foreign consumer",
       [](TDanfeNFCe& d) {
         d.DestCPF.clear();
         d.DestIdEstrangeiro = "X1234567";
         d.DestNome = "JOHN SMITH";
       },
       {"CONSUMIDOR - Id. Estrangeiro X1234567", "JOHN SMITH"},
       {"NÃO IDENTIFICADO"}},
  };
}

// The DANFE as a PDF file in `dir` through the PDF output.
fs::path WritePdf(const TDanfeNFCe& danfe, TDanfeNFCeLayout& layout, const TempDir& dir,
                  const std::string& name) {
  // Setting Filtro to PDF before Imprimir sends the output to a file under the given folder and
  // name, and ArquivoPDF returns that file.
  layout.Filtro = TPdvSATExtratoFiltro::fiPDF;
  layout.SetPathPDF(dir.path().string());
  layout.SetNomeDocumento(name);
  layout.Imprimir(danfe);
  return layout.ArquivoPDF();
}

TEST(DanfeNFCeTest, EachDivisionInOrderOnBothRolls) {
  TempDir dir;
  // Every case runs on both roll widths. Each iteration starts from a fresh fixture and a fresh
  // layout, so one case's change never reaches the next.
  for (const int largura : {TDanfeNFCeLayout::kBobina80mm, TDanfeNFCeLayout::kBobina58mm}) {
    for (const LayoutCase& c : LayoutCases()) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(largura) + " px");
      TDanfeNFCe danfe = Autorizada();
      c.change(danfe);
      TDanfeNFCeLayout layout;
      layout.LarguraBobina = largura;
      const fs::path pdf = WritePdf(danfe, layout, dir, "danfe");
      const std::string text = testutil::PdfText(pdf);
      // An empty result means every shown string was found in order; otherwise the missing string
      // is shown in the failure.
      EXPECT_EQ(FirstMissingInOrder(text, c.shown), "") << text;
      for (const std::string& absent : c.absent)
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;

      // The QR code is the note's URL, nothing else on the receipt is a symbol.
      const fs::path png = dir / "danfe.png";
      // The PNG must decode to exactly one symbol, the QR code holding the fixture's URL.
      base::WriteFileAtomic(png, layout.GerarPNG(danfe, 203));
      EXPECT_EQ(testutil::DecodeSymbols(png), std::set<std::string>{"QR-Code:" + kQRCode});
    }
  }
}

TEST(DanfeNFCeTest, RollWidthIsThePaperWidth) {
  TempDir dir;
  const TDanfeNFCe danfe = Autorizada();
  for (const auto& [largura, pontos] : {std::pair{TDanfeNFCeLayout::kBobina80mm, "226.77"},
                                        std::pair{TDanfeNFCeLayout::kBobina58mm, "164.4"}}) {
    TDanfeNFCeLayout layout;
    layout.LarguraBobina = largura;
    const fs::path pdf = WritePdf(danfe, layout, dir, "rolo");
    // The expected width is matched as the start of pdfinfo's Page size value: 58 × 72 / 25.4 =
    // 164.41 begins with 164.4.
    const auto info = testutil::RunCommand("/usr/bin/pdfinfo", {pdf.string()}, dir.path());
    // 80 mm is 226.8 points, 58 mm 164.4.
    EXPECT_NE(info.output.find(std::string("Page size:       ") + pontos), std::string::npos)
        << info.output;
  }
}

// A long URL, a hundred items and long texts stay on the receipt, and the QR code of the
// longest URL the schema allows still reads on the narrow roll.
TEST(DanfeNFCeTest, HundredItemsAndTheLongestQRCode) {
  TempDir dir;
  TDanfeNFCe danfe = Autorizada();
  danfe.Itens.clear();
  // Item n has quantity 1, unit price n and total n, so the last item prints as "1 UN x 100,00
  // 100,00".
  for (int n = 1; n <= 100; ++n)
    danfe.Itens.push_back({"P" + std::to_string(n), "PRODUTO DE TESTE " + std::to_string(n),
                           Currency(1), "UN", double(n), Currency(n), Currency(), Currency()});
  danfe.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + kKey + "|2|2|1|" +
                 std::string(1000 - 100, 'A');
  // The URL plus 900 A's is then cut or padded to exactly 1000 characters.
  danfe.qrCode.resize(1000, 'A');
  TDanfeNFCeLayout layout;
  layout.LarguraBobina = TDanfeNFCeLayout::kBobina58mm;
  layout.FormularioContinuo = true;  // one page: the PNG holds the whole receipt
  const std::string text = testutil::PdfText(WritePdf(danfe, layout, dir, "longa"));
  EXPECT_EQ(FirstMissingInOrder(text, {"P1 PRODUTO DE TESTE 1", "P100 PRODUTO DE TESTE 100",
                                       "1 UN x 100,00 100,00", "Qtde. total de itens 100"}),
            "")
      << text;
  // Rendered with 300 instead of 203, and the decoded QR code must equal the whole 1000-character
  // URL.
  base::WriteFileAtomic(dir / "longa.png", layout.GerarPNG(danfe, 300));
  EXPECT_EQ(testutil::DecodeSymbols(dir / "longa.png"),
            std::set<std::string>{"QR-Code:" + danfe.qrCode});
}

// A note of the model with its key, written by the NFC-e writer: cash sale, no consumer.
nfe::TNFe NotaEscrita(int tpEmis) {
  nfe::TNFe n;
  n.ide.cNF = 4321;
  n.ide.nNF = 77;
  n.ide.serie = 2;
  n.ide.tpEmis = tpEmis;
  n.ide.dhEmi.valor = base::EncodeDate(2026, 12, 16) + base::EncodeTime(18, 40, 2);
  n.emit.CNPJ = "12345678000195";
  n.emit.xNome = "MERCADO & CIA LTDA";
  n.emit.enderEmit.xLgr = "RUA DAS FLORES";
  n.emit.enderEmit.xMun = "SAO PAULO";
  n.emit.enderEmit.UF = "SP";
  nfe::Tdet& d = n.det.emplace_back();
  d.nItem = 1;
  d.prod.cProd = "42";
  d.prod.xProd = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
  d.prod.uCom = "KG";
  // The raw values have four decimals: 5125 prints as 0,5125 KG and 189900 as 18,99. 0.5125 ×
  // 18.99 = 9.732, shown as 9,73, and 20 paid gives 10,27 of troco.
  d.prod.qCom = Currency::FromRaw(5125);
  d.prod.vUnCom = Currency::FromRaw(189900);
  d.prod.vProd = Currency::FromDouble(9.73);
  n.total.ICMSTot.vProd = n.total.ICMSTot.vNF = d.prod.vProd;
  n.pag.detPag.push_back({});
  n.pag.detPag[0].vPag = Currency(20);
  n.pag.vTroco = Currency::FromDouble(10.27);
  // The key is filled before the QR code that embeds it is built.
  nfe::PreencherChave(n);
  n.Signature.DigestValue = "q0F0Xq3Cm8Q3vY1a2b3c4d5e6f8=";  // the offline QR code's digVal
  return n;
}

// Notes written by the NFC-e writer, with the QR codes the NFC-e code makes (online and
// offline), through the tool: the DANFE's QR code is the note's, byte for byte.
TEST(DanfeNFCeTest, NotesOfTheWriterThroughTheTool) {
  TempDir dir;
  const nfe::TParametrosQrCode parametros{"https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode",
                                          "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta",
                                          "000001", "0123456789ABCDEF0123456789ABCDEF0123"};
  for (const int tpEmis : {1, 9}) {
    SCOPED_TRACE(tpEmis);
    nfe::TNFe nota = NotaEscrita(tpEmis);
    nota.infNFeSupl.qrCode = nfe::QrCodeV2(nota, parametros);
    nota.infNFeSupl.urlChave = parametros.URLChave;
    // The note is written by GerarXmlNFe and then rendered by the tool as both PDF and PNG.
    base::WriteFileAtomic(dir / "nota.xml", nfe::GerarXmlNFe(nota));
    const auto result = testutil::RunCommand(
        testutil::tool_binary(), {"extrato", "nota.xml", "--pdf", "nota", "--png", "nota.png"},
        dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(testutil::DecodeSymbols(dir / "nota.png"),
              std::set<std::string>{"QR-Code:" + nota.infNFeSupl.qrCode});
    const std::string text = testutil::PdfText(dir / "nota.pdf");
    // The key is cut from the QR code after the URL and the three characters "?p=", 44 digits
    // long, and then formatted as the DANFE prints it.
    EXPECT_EQ(
        FirstMissingInOrder(
            text,
            {"MERCADO & CIA LTDA", "0,5125 KG x 18,99 9,73", "Troco R$ 10,27",
             FormatarChave(nota.infNFeSupl.qrCode.substr(parametros.URLQRCode.size() + 3, 44)),
             "CONSUMIDOR NÃO IDENTIFICADO", "NFC-e nº 000000077 Série 002 16/12/2026 18:40:02"}),
        "")
        << text;
    // The contingency text appears exactly when tpEmis is 9.
    EXPECT_EQ(text.find("EMITIDA EM CONTINGÊNCIA") != std::string::npos, tpEmis == 9) << text;
  }
}

TEST(DanfeNFCeTest, RefusesANoteItCannotPrint) {
  const struct {
    const char* name;
    std::function<void(TDanfeNFCe&)> change;
    const char* message;
  } cases[] = {
      {"no key", [](TDanfeNFCe& d) { d.Chave.clear(); }, "Chave de acesso inválida: \"\""},
      {"short key", [](TDanfeNFCe& d) { d.Chave.pop_back(); }, "Chave de acesso inválida"},
      {"no QR code", [](TDanfeNFCe& d) { d.qrCode = " "; }, "sem QR Code"},
  };
  for (const auto& c : cases) {
    TDanfeNFCe danfe = Autorizada();
    c.change(danfe);
    TDanfeNFCeLayout layout;
    try {
      // GerarPDF must throw an EPdvException whose message contains the case's text. An empty key,
      // a 43-digit key and a blank QR code are all refused.
      layout.GerarPDF(danfe);
      ADD_FAILURE() << c.name << ": printed";
    } catch (const base::EPdvException& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// tarvik-tool extrato tells an NFC-e from a coupon: an nfeProc and a bare NFe (the
// official sample) get the DANFE as PDF and PNG.
TEST(DanfeNFCeTest, ToolRendersNotes) {
  TempDir dir;
  // The output folder, with spaces and accents, is not created beforehand.
  auto result = testutil::RunCommand(
      testutil::tool_binary(),
      {"extrato", Fixture().string(), "--pdf", "pasta com acentuação/nota", "--png", "nota.png",
       "--logo", (testutil::fixtures_dir() / "receipt/logo.jpg").string()},
      dir.path());
  ASSERT_EQ(result.status, 0) << result.output;
  const fs::path pdf = dir / "pasta com acentuação/nota.pdf";
  EXPECT_EQ(FirstMissingInOrder(testutil::PdfText(pdf), kAutorizada), "");
  EXPECT_EQ(testutil::DecodeSymbols(dir / "nota.png"), std::set<std::string>{"QR-Code:" + kQRCode});

  // The second half needs the official sample. That bare NFe has no protocol, so no "Protocolo"
  // text may appear.
  TARVIK_REQUIRE_DATA("nfe/xsd/samples/sample_nfce.xml");
  result = testutil::RunCommand(
      testutil::tool_binary(),
      {"extrato", (testutil::data_dir() / "nfe/xsd/samples/sample_nfce.xml").string(), "--pdf",
       "amostra"},
      dir.path());
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string text = testutil::PdfText(dir / "amostra.pdf");
  EXPECT_EQ(FirstMissingInOrder(
                text, {"EMPRESA TESTE LTDA", "Troco R$ 10,00", "CONSUMIDOR NÃO IDENTIFICADO",
                       "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO",
                       "NFC-e nº 000000001 Série 001 16/12/2026 10:00:00"}),
            "")
      << text;
  EXPECT_EQ(text.find("Protocolo"), std::string::npos) << text;
}

TEST(DanfeNFCeTest, ToolRefusesAnNFeOfModel55) {
  TempDir dir;
  // Only the model changes, to 55. The tool exits with 1 and the message, and it writes no PDF.
  const std::string xml =
      base::ReplaceAll(testutil::read_file(Fixture()), "<mod>65</mod>", "<mod>55</mod>");
  base::WriteFileAtomic(dir / "nfe55.xml", xml);
  const auto result = testutil::RunCommand(testutil::tool_binary(),
                                           {"extrato", "nfe55.xml", "--pdf", "nfe55"}, dir.path());
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("O documento não é uma NFC-e (modelo 55)"), std::string::npos)
      << result.output;
  EXPECT_FALSE(fs::exists(dir / "nfe55.pdf"));
}

// Straight to an ESC/POS device (here a plain file): the printout is the PNG output at
// the printer's resolution, and its QR code reads.
TEST(DanfeNFCeTest, ToolPrintsToEscPos) {
  TempDir dir;
  const fs::path device = dir / "impressora térmica";
  // The device is a plain empty file whose name has a space and an accent.
  base::WriteFileAtomic(device, "");
  const auto result = testutil::RunCommand(
      testutil::tool_binary(), {"extrato", Fixture().string(), "--escpos", device.string()},
      dir.path());
  ASSERT_EQ(result.status, 0) << result.output;

  const testutil::EscPosPrintout printout = testutil::DecodeEscPos(testutil::read_file(device));
  // The printout must be a single piece, identical dot for dot to the continuous-form PNG, and its
  // QR code must decode to the fixture's URL.
  ASSERT_EQ(printout.pieces.size(), 1u);
  TDanfeNFCeLayout layout;
  layout.FormularioContinuo = true;
  const TMonochrome expected = testutil::MonochromeFromPng(layout.GerarPNG(Autorizada(), 203));
  EXPECT_EQ(testutil::DifferingDots(printout.pieces.front(), expected), 0);
  testutil::WriteMonochromePng(printout.pieces.front(), dir / "impresso.png");
  EXPECT_EQ(testutil::DecodeSymbols(dir / "impresso.png"),
            std::set<std::string>{"QR-Code:" + kQRCode});
}

TEST(DanfeNFCeTest, PrintsThroughCups) {
  TARVIK_REQUIRE_CUPS();
  // A key of this run tells its job apart in the shared output folder.
  TDanfeNFCe danfe = Autorizada();
  // The time modulo 10^8, padded to 8 digits, replaces key digits 36 to 43, and a final "9" makes
  // 35 + 8 + 1 = 44 digits. For example, a time ending in 01234567 gives the stamp "01234567".
  const std::string stamp = base::PadLeft(std::to_string(std::time(nullptr) % 100000000), 8, '0');
  danfe.Chave = kKey.substr(0, 35) + stamp + "9";
  danfe.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + danfe.Chave + "|3|2";
  TDanfeNFCeLayout layout;
  layout.FormularioContinuo = true;
  // The CUPS printer comes from TARVIK_CUPS_PRINTER.
  layout.Impressora = std::getenv("TARVIK_CUPS_PRINTER");
  layout.Imprimir(danfe);
  // The job title is "NFCe-" followed by the key formatted with '_' separators, and the symbols
  // read from that job's output must be the run's QR URL alone.
  EXPECT_EQ(testutil::WaitForPrintedTitle("NFCe-" + FormatarChave(danfe.Chave, '_')),
            std::set<std::string>{"QR-Code:" + danfe.qrCode});
}

}  // namespace
}  // namespace tarvik::receipt
