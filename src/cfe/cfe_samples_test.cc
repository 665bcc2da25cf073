// Against the official material: every sample coupon survives a read-write-read
// round trip, the sale input of representative documents validates against the sale
// schema, and a full coupon validates against the coupon schema.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/date_time.h"
#include "base/file_util.h"
#include "cfe/cfe.h"
#include "cfe/cfe_json.h"
#include "cfe/validador_schema.h"
#include "testutil/paths.h"

namespace tarvik::cfe {
namespace {

using base::Currency;
namespace fs = std::filesystem;

// directory_iterator gives no set order, so sorting keeps the order of cases and traces the same
// from run to run.
std::vector<fs::path> samples() {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(testutil::data_dir() / "cfe-samples"))
    if (entry.path().extension() == ".xml") out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Exactly five samples are expected. Each is loaded, written back as a full coupon
// (GerarXML(false)) and read again, and the two models are compared as JSON, with a diff on
// failure. The second document's XMLOriginal must equal the text written.
TEST(CFeSamples, RoundTripGivesTheSameModel) {
  TARVIK_REQUIRE_DATA("cfe-samples");
  auto files = samples();
  ASSERT_EQ(files.size(), 5u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    TCFe first;
    first.LoadFromFile(file.string());
    ASSERT_GT(first.Det.Count(), 0);
    ASSERT_FALSE(first.signature.SignatureValue.empty());
    // Runs of blanks in the device's texts are content; keep them when writing back.
    first.RetirarEspacos = false;
    std::string written = first.GerarXML(false);
    TCFe second;
    second.SetXMLString(written);
    auto a = CFeToJson(first);
    auto b = CFeToJson(second);
    EXPECT_EQ(a, b) << nlohmann::ordered_json::diff(a, b).dump(1);
    EXPECT_EQ(second.XMLOriginal(), written);
  }
}

// SaveToFile writes the text assigned by SetXMLString, not a regenerated one, so the saved bytes
// match the file's bytes exactly, blanks and encoding included.
TEST(CFeSamples, SaveAfterLoadWritesTheBytesRead) {
  TARVIK_REQUIRE_DATA("cfe-samples");
  testutil::TempDir dir;
  for (const fs::path& file : samples()) {
    std::string bytes = base::ReadWholeFile(file);
    TCFe cfe;
    cfe.SetXMLString(bytes);
    cfe.SaveToFile((dir / "copia.xml").string());
    EXPECT_EQ(base::ReadWholeFile(dir / "copia.xml"), bytes) << file;
  }
}

// One representative sale; the options pick what varies.
struct Sale {
  // An empty `buyer` means a sale with no buyer, and `payments` is the number of payment entries.
  const char* name;
  TRegTrib regime;
  const char* buyer;
  bool fuel, discounts, delivery, observations;
  int payments;
};

// Fills three items of 1.5 units at 12.10, which gives the 18.15 used as the PIS and COFINS base.
// Item 1 is fuel when `fuel` is set; item 2 uses cst60 and csosn500; item 3 uses pis99 and cof04.
// The first payment is cash and the others are credit card with cAdmC 4.
void fill(TCFe& cfe, const Sale& s, double versao) {
  cfe.infCFe.versaoDadosEnt = Currency::FromDouble(versao);
  cfe.ide.CNPJ = "16716114000172";
  cfe.ide.signAC = std::string(344, 'A');
  cfe.ide.numeroCaixa = 3;
  cfe.Emit.CNPJ = "60892858000130";
  cfe.Emit.IE = "103583675116";
  cfe.Emit.IM = "10162690";
  cfe.Emit.cRegTrib = s.regime;
  cfe.Emit.cRegTribISSQN = RTISSMEEPP;
  cfe.Emit.indRatISSQN = irNao;
  cfe.Dest.CNPJCPF = s.buyer;
  // The buyer's name is set only when `buyer` is a non-empty string; it holds accents and an
  // ampersand that the writer must handle.
  if (*s.buyer) cfe.Dest.xNome = "Cliente Ação & Cia";
  if (s.delivery) {
    cfe.Entrega.xLgr = "Rua das Flores";
    cfe.Entrega.nro = "7";
    cfe.Entrega.xBairro = "Centro";
    cfe.Entrega.xMun = "São Paulo";
    cfe.Entrega.UF = "SP";
  }
  for (int n = 1; n <= 3; ++n) {
    TDetCollectionItem& item = cfe.Det.New();
    item.nItem = n;
    TProd& p = item.Prod;
    p.cProd = "P" + std::to_string(n);
    p.cEAN = "7891234567895";
    p.xProd = "Produto número " + std::to_string(n);
    p.NCM = "73181500";
    p.CEST = "0100100";
    p.CFOP = "5102";
    p.uCom = "UN";
    p.qCom = Currency::FromDouble(1.5);
    p.vUnCom = 12.1;
    p.EhCombustivel = s.fuel && n == 1;
    if (p.EhCombustivel) p.vUnCom = 5.679;
    if (s.discounts) {
      p.vDesc = Currency::FromDouble(0.5);
      p.vOutro = Currency::FromDouble(0.25);
    }
    if (s.observations) {
      TobsFiscoDetCollectionItem& obs = p.obsFiscoDet.New();
      obs.xCampoDet = "Cod.Produto ANP";
      obs.xTextoDet = "210203001";
      item.infAdProd = "Lote 123";
    }
    TImposto& imp = item.Imposto;
    imp.vItem12741 = Currency::FromDouble(4.3);
    imp.ICMS.orig = oeNacional;
    imp.ICMS.CST = n == 2 ? cst60 : cst00;
    imp.ICMS.CSOSN = n == 2 ? csosn500 : csosn900;
    imp.ICMS.pICMS = Currency(18);
    imp.PIS.CST = n == 3 ? pis99 : pis01;
    imp.PIS.vBC = Currency::FromDouble(18.15);
    imp.PIS.pPIS = Currency::FromDouble(0.0165);
    imp.COFINS.CST = n == 3 ? cof04 : cof01;
    imp.COFINS.vBC = Currency::FromDouble(18.15);
    imp.COFINS.pCOFINS = Currency::FromDouble(0.076);
  }
  if (s.discounts) cfe.Total.DescAcrEntr.vDescSubtot = Currency(1);
  cfe.Total.vCFeLei12741 = Currency::FromDouble(12.9);
  for (int n = 0; n < s.payments; ++n) {
    TMPCollectionItem& mp = cfe.Pagto.New();
    mp.cMP = n == 0 ? mpDinheiro : mpCartaodeCredito;
    mp.vMP = Currency(20);
    if (n > 0) mp.cAdmC = 4;
  }
  // The double blank and the CRLF in infCpl put the writer's blank and line-break handling on the
  // path that is validated.
  if (s.observations) cfe.InfAdic.infCpl = "Volte sempre!  Obrigado.\r\nLinha 2";
}

// The second sale gives its CPF with punctuation, while the others give digits only.
const Sale kSales[] = {
    {"simples, sem comprador", RTSimplesNacional, "", false, false, false, false, 1},
    {"normal, CPF, combustivel", RTRegimeNormal, "529.982.247-25", true, false, false, false, 2},
    {"normal, CNPJ, descontos, entrega", RTRegimeNormal, "60892858000130", false, true, true, false, 3},
    {"simples, CPF, observacoes", RTSimplesNacional, "52998224725", false, true, true, true, 2},
};

TEST(CFeSchema, SaleInputValidates) {
  for (auto [versao, xsd] : {std::pair{0.07, "emissao_cfe_0007.xsd"}, {0.08, "emissao_cfe_0008.xsd"}}) {
    std::string schema = (testutil::data_dir() / "xsd/deanchored" / xsd).string();
    TARVIK_REQUIRE(fs::exists(schema), schema);
    for (const Sale& sale : kSales) {
      TCFe cfe;
      fill(cfe, sale, versao);
      cfe.IdentarXML = true;
      // The layout writes CEST from 0.08 on, which the official 0.08 sale schema does
      // not know: with it, CEST is the only complaint.
      ResultadoValidacao com_cest = ValidarSchema(cfe.GerarXML(true), schema);
      // Under 0.08 the file must be invalid, and every message must name CEST, so any other error
      // also fails here.
      if (versao >= 0.08) {
        EXPECT_FALSE(com_cest.valido);
        for (const std::string& m : com_cest.mensagens)
          EXPECT_NE(m.find("Element 'CEST'"), std::string::npos) << m;
      }
      // With CEST cleared, both schema versions must accept the sale input.
      for (int i = 0; i < cfe.Det.Count(); ++i) cfe.Det[i].Prod.CEST.clear();
      std::string xml = cfe.GerarXML(true);
      ResultadoValidacao r = ValidarSchema(xml, schema);
      std::string messages;
      for (const std::string& m : r.mensagens) messages += m + "\n";
      EXPECT_TRUE(r.valido) << sale.name << " " << xsd << "\n" << messages << xml;
    }
  }
}

// The coupon schema validates coupons as the device sends them: inside a batch.
std::string InBatch(const std::string& coupon) {
  // The values around the coupon only fill the batch's required elements.
  return "<envCFe versao=\"0.06\"><tpAmb>1</tpAmb><idLote>1</idLote><cUF>35</cUF><LoteCFe>" +
         coupon +
         "</LoteCFe><nSeg>1</nSeg><dhEnvio>20241228083300</dhEnvio>"
         "<nserieSAT>001445364</nserieSAT></envCFe>";
}

// The totals agree with the three items from fill: vProd 54.45 is 3 × 18.15, vCFe 53.70 is 3 ×
// 17.90, and vICMS 6.54 is twice the item's 3.27.
TEST(CFeSchema, FullCouponValidates) {
  std::string schema =
      (testutil::data_dir() / "xsd/deanchored/20150203_CfeRecepcaoValidador_0006.xsd").string();
  TARVIK_REQUIRE(fs::exists(schema), schema);
  for (const Sale& sale : kSales) {
    TCFe cfe;
    fill(cfe, sale, 0.07);
    // Everything the device fills in.
    cfe.infCFe.versao = Currency::FromDouble(0.07);
    cfe.infCFe.versaoSB = 10203;
    cfe.infCFe.ID = "35241260892858000130590014453640106945747522";
    cfe.ide.cUF = 35;
    cfe.ide.cNF = 574752;
    cfe.ide.modelo = 59;
    cfe.ide.nserieSAT = 1445364;
    cfe.ide.nCFe = 10694;
    cfe.ide.SetDataHoraEmissao(base::EncodeDate(2024, 12, 28) + base::EncodeTime(8, 32, 57));
    cfe.ide.cDV = 2;
    cfe.ide.tpAmb = taProducao;
    cfe.ide.assinaturaQRCODE = std::string(344, 'Q');
    cfe.Emit.xNome = "Loja Exemplo Ltda";
    cfe.Emit.xFant = "Loja";
    cfe.Emit.EnderEmit.xLgr = "Alameda Bar";
    cfe.Emit.EnderEmit.nro = "191";
    cfe.Emit.EnderEmit.xBairro = "Republica";
    cfe.Emit.EnderEmit.xMun = "Sao Paulo";
    cfe.Emit.EnderEmit.CEP = 1202001;
    for (int i = 0; i < cfe.Det.Count(); ++i) {
      TProd& p = cfe.Det[i].Prod;
      p.vProd = Currency::FromDouble(18.15);
      p.vItem = Currency::FromDouble(17.9);
      if (sale.discounts) p.vRatDesc = Currency::FromDouble(0.33);
      TImposto& imp = cfe.Det[i].Imposto;
      imp.ICMS.vICMS = Currency::FromDouble(3.27);
      imp.PIS.vPIS = Currency::FromDouble(0.3);
      imp.COFINS.vCOFINS = Currency::FromDouble(1.38);
    }
    cfe.Total.ICMSTot.vICMS = Currency::FromDouble(6.54);
    cfe.Total.ICMSTot.vProd = Currency::FromDouble(54.45);
    cfe.Total.vCFe = Currency::FromDouble(53.7);
    cfe.Pagto.vTroco = Currency::FromDouble(6.3);
    cfe.signature.DigestValue = "/IQNEFAd+RsB2Ms9syKElUNqush4r42aIMXtHph/tng=";
    cfe.signature.SignatureValue = "wY0l2PPQ";
    cfe.signature.X509Certificate = "MIIGlDCC";
    std::string coupon = cfe.GerarXML(false);
    // Cutting everything before "<CFe>" removes the XML declaration, which cannot appear inside
    // the batch element.
    coupon.erase(0, coupon.find("<CFe>"));
    ResultadoValidacao r = ValidarSchema(InBatch(coupon), schema);
    std::string messages;
    for (const std::string& m : r.mensagens) messages += m + "\n";
    EXPECT_TRUE(r.valido) << sale.name << "\n" << messages << coupon;
  }
}

// Every sample, written back, must fail the coupon schema, and every message must concern
// obsFisco.
TEST(CFeSchema, DocumentObservationsOfLayout008BreakTheCouponSchema) {
  // The layout writes 0.08 observations after infAdic, where real 0.08 coupons have
  // them; the coupon schema (0.06) expects them inside infAdic.
  TARVIK_REQUIRE_DATA("cfe-samples");
  std::string schema =
      (testutil::data_dir() / "xsd/deanchored/20150203_CfeRecepcaoValidador_0006.xsd").string();
  for (const fs::path& file : samples()) {
    TCFe cfe;
    cfe.LoadFromFile(file.string());
    cfe.RetirarEspacos = false;
    std::string coupon = cfe.GerarXML(false);
    coupon.erase(0, coupon.find("<CFe>"));
    ResultadoValidacao r = ValidarSchema(InBatch(coupon), schema);
    EXPECT_FALSE(r.valido) << file;
    for (const std::string& m : r.mensagens) EXPECT_NE(m.find("'obsFisco'"), std::string::npos) << m;
  }
}

// Besides an incomplete document and malformed text, a schema file that does not exist is reported
// as an invalid result instead of raising.
TEST(CFeSchema, ReportsInvalidDocuments) {
  std::string schema = (testutil::data_dir() / "xsd/deanchored/emissao_cfe_0007.xsd").string();
  TARVIK_REQUIRE(fs::exists(schema), schema);
  ResultadoValidacao r = ValidarSchema("<CFe><infCFe/></CFe>", schema);
  EXPECT_FALSE(r.valido);
  EXPECT_FALSE(r.mensagens.empty());
  EXPECT_FALSE(ValidarSchema("<CFe>", schema).valido);
  EXPECT_FALSE(ValidarSchema("<CFe/>", "/nao/existe.xsd").valido);
}

}  // namespace
}  // namespace tarvik::cfe
