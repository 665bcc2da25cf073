// The writer byte for byte (a hand-written note), its round trip through the reader,
// the schema, and the signature checked by xmlsec1.
#include "nfe/nfe_writer.h"

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "cfe/validador_schema.h"
#include "nfe/assinatura.h"
#include "nfe/chave.h"
#include "nfe/nfe_reader.h"
#include "nfe/qrcode.h"
#include "testutil/paths.h"
#include "testutil/pki_nfce.h"
#include "testutil/process.h"

namespace tarvik::nfe {
namespace {

using base::Currency;

// Currency stores four decimal places in its raw value, so one centavo is 100 raw units: c(450) is
// raw 45000, written as 4.50.
Currency c(int64_t centavos) { return Currency::FromRaw(centavos * 100); }

// A Simples Nacional sale of two items, paid in cash with change, no consumer.
TNFe nota_simples() {
  TNFe n;
  // The expected text shows this as <cNF>00004321</cNF>, padded with zeros to eight digits.
  n.ide.cNF = 4321;
  n.ide.nNF = 123;
  // The expected text writes this as 2026-12-16T10:05:30-03:00, with a fixed -03:00 offset.
  n.ide.dhEmi.valor = base::EncodeDate(2026, 12, 16) + base::EncodeTime(10, 5, 30);
  n.ide.cMunFG = 3550308;
  n.ide.verProc = "Tarvik 1.0";
  n.emit.CNPJ = "12345678000195";
  n.emit.xNome = "EMPRESA TESTE LTDA";
  n.emit.xFant = "Mercado & Cia";
  n.emit.enderEmit = {"RUA DAS FLORES", "100", "",       "CENTRO",    3550308, "SAO PAULO", "SP",
                      "01001000",       1058,  "BRASIL", "1133334444"};
  n.emit.IE = "123456789012";
  n.emit.CRT = 1;
  // Both items are built in one loop, and the ternaries choose the values for item 1 (i == 0) or
  // item 2. nItem counts from 1.
  for (int i = 0; i < 2; ++i) {
    Tdet& d = n.det.emplace_back();
    d.nItem = i + 1;
    d.prod.cProd = i == 0 ? "7891000100103" : "42";
    d.prod.cEAN = i == 0 ? "7891000100103" : "SEM GTIN";
    d.prod.cEANTrib = d.prod.cEAN;
    // The second name has blanks at both ends and a double blank inside. The writer trims it,
    // collapses the blanks and escapes the angle brackets, giving "PÃO FRANCÊS &lt;kg&gt;".
    d.prod.xProd = i == 0 ? "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
                          : "  PÃO  FRANCÊS <kg> ";
    d.prod.NCM = i == 0 ? "22021000" : "19052090";
    d.prod.CEST = i == 0 ? "0300700" : "";
    d.prod.CFOP = i == 0 ? "5405" : "5102";
    d.prod.uCom = d.prod.uTrib = i == 0 ? "UN" : "KG";
    // FromRaw(5125) is 0.5125 kg and FromRaw(189900) is 18.99 per kg. Their product is 9.732375,
    // which gives the 9.73 in vProd.
    d.prod.qCom = d.prod.qTrib = i == 0 ? Currency(2) : Currency::FromRaw(5125);
    d.prod.vUnCom = d.prod.vUnTrib = i == 0 ? c(450) : Currency::FromRaw(189900);
    d.prod.vProd = i == 0 ? c(900) : c(973);
    // The discount takes item 2 from 9.73 to 9.00, so vNF is 18.00 = 9.00 + 9.73 - 0.73.
    if (i == 1) d.prod.vDesc = c(73);
    d.imposto.vTotTrib = i == 0 ? c(280) : c(150);
    d.imposto.ICMS.CSOSN = i == 0 ? "500" : "102";
    d.imposto.PIS.CST = d.imposto.COFINS.CST = "99";
  }
  // The test sets the totals by hand, and the writer prints them as given: vProd 18.73 = 9.00 +
  // 9.73, and vTotTrib 4.30 = 2.80 + 1.50.
  TICMSTot& t = n.total.ICMSTot;
  t.vProd = c(1873);
  t.vDesc = c(73);
  t.vNF = c(1800);
  t.vTotTrib = c(430);
  TdetPag& p = n.pag.detPag.emplace_back();
  p.tPag = "01";
  p.vPag = c(2000);
  // Change is 20.00 paid minus 18.00 due.
  n.pag.vTroco = c(200);
  n.infAdic.infCpl = "Trib aprox R$ 4,30 Fonte: IBPT";
  n.infRespTec = {
      "11222333000181", "Suporte Tarvik", "suporte@tarvik.com.br", "1140028922", "", ""};
  // PreencherChave must run after ide and emit are final, because the Id in the expected text
  // comes from these fields.
  PreencherChave(n);
  return n;
}

// This is the exact output of GerarNFe(), declaration included. It has no Signature or infNFeSupl,
// because the note fills neither. Every zero total in ICMSTot is still written, and transp always
// carries modFrete 9.
const char* const kNotaSimples =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
    "<infNFe versao=\"4.00\" Id=\"NFe35261212345678000195650010000001231000043210\"><ide>"
    "<cUF>35</cUF><cNF>00004321</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie>"
    "<nNF>123</nNF><dhEmi>2026-12-16T10:05:30-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
    "<cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb>"
    "<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
    "<verProc>Tarvik 1.0</verProc></ide><emit><CNPJ>12345678000195</CNPJ>"
    "<xNome>EMPRESA TESTE LTDA</xNome><xFant>Mercado &amp; Cia</xFant><enderEmit>"
    "<xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
    "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
    "<fone>1133334444</fone></enderEmit><IE>123456789012</IE><CRT>1</CRT></emit>"
    "<det nItem=\"1\"><prod><cProd>7891000100103</cProd><cEAN>7891000100103</cEAN>"
    "<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xProd>"
    "<NCM>22021000</NCM><CEST>0300700</CEST><CFOP>5405</CFOP><uCom>UN</uCom>"
    "<qCom>2.0000</qCom><vUnCom>4.50</vUnCom><vProd>9.00</vProd><cEANTrib>7891000100103</cEANTrib>"
    "<uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>4.50</vUnTrib><indTot>1</indTot></prod>"
    "<imposto><vTotTrib>2.80</vTotTrib><ICMS><ICMSSN500><orig>0</orig><CSOSN>500</CSOSN>"
    "</ICMSSN500></ICMS><PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.00</pPIS>"
    "<vPIS>0.00</vPIS></PISOutr></PIS><COFINS><COFINSOutr><CST>99</CST><vBC>0.00</vBC>"
    "<pCOFINS>0.00</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS></imposto></det>"
    "<det nItem=\"2\"><prod><cProd>42</cProd><cEAN>SEM GTIN</cEAN>"
    "<xProd>PÃO FRANCÊS &lt;kg&gt;</xProd><NCM>19052090</NCM><CFOP>5102</CFOP><uCom>KG</uCom>"
    "<qCom>0.5125</qCom><vUnCom>18.99</vUnCom><vProd>9.73</vProd><cEANTrib>SEM GTIN</cEANTrib>"
    "<uTrib>KG</uTrib><qTrib>0.5125</qTrib><vUnTrib>18.99</vUnTrib><vDesc>0.73</vDesc>"
    "<indTot>1</indTot></prod><imposto><vTotTrib>1.50</vTotTrib><ICMS><ICMSSN102><orig>0</orig>"
    "<CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISOutr><CST>99</CST><vBC>0.00</vBC>"
    "<pPIS>0.00</pPIS><vPIS>0.00</vPIS></PISOutr></PIS><COFINS><COFINSOutr><CST>99</CST>"
    "<vBC>0.00</vBC><pCOFINS>0.00</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS>"
    "</imposto></det><total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS>"
    "<vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST>"
    "<vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>18.73</vProd><vFrete>0.00</vFrete>"
    "<vSeg>0.00</vSeg><vDesc>0.73</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
    "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
    "<vNF>18.00</vNF><vTotTrib>4.30</vTotTrib></ICMSTot></total><transp><modFrete>9</modFrete>"
    "</transp><pag><detPag><tPag>01</tPag><vPag>20.00</vPag></detPag><vTroco>2.00</vTroco></pag>"
    "<infAdic><infCpl>Trib aprox R$ 4,30 Fonte: IBPT</infCpl></infAdic><infRespTec>"
    "<CNPJ>11222333000181</CNPJ><xContato>Suporte Tarvik</xContato>"
    "<email>suporte@tarvik.com.br</email><fone>1140028922</fone></infRespTec></infNFe></NFe>";

// An item sold by the unit: `quantidade` at `centavos` each.
Tdet& item(TNFe& n, const char* cProd, const char* xProd, const char* NCM, const char* CFOP,
           int quantidade, int64_t centavos) {
  Tdet& d = n.det.emplace_back();
  // Taking nItem from the vector size after emplace_back numbers the items 1, 2, … in the order
  // they are added.
  d.nItem = static_cast<int>(n.det.size());
  d.prod.cProd = cProd;
  d.prod.xProd = xProd;
  d.prod.NCM = NCM;
  d.prod.CFOP = CFOP;
  d.prod.uCom = d.prod.uTrib = "UN";
  d.prod.qCom = d.prod.qTrib = Currency(quantidade);
  d.prod.vUnCom = d.prod.vUnTrib = c(centavos);
  // The line value is the unit price times the quantity, both in centavos: 2 × 25.90 = 51.80.
  d.prod.vProd = c(centavos * quantidade);
  return d;
}

// A regime normal sale to a consumer with a CPF: one item with ICMS00 and a discount,
// one with ICMS60 (ST charged before), paid by card (POS) and in cash with change; QR
// code version 2 and a placeholder signature. Its expected text was written by hand
// (tests/fixtures/nfce/nfce-regime-normal.xml).
TNFe nota_regime_normal() {
  TNFe n;
  n.ide.cNF = 7654321;
  n.ide.nNF = 124;
  n.ide.dhEmi.valor = base::EncodeDate(2026, 12, 16) + base::EncodeTime(11, 20, 0);
  n.ide.cMunFG = 3550308;
  n.ide.verProc = "Tarvik 1.0";
  n.emit.CNPJ = "12345678000195";
  n.emit.xNome = "SUPERMERCADO REGIME NORMAL LTDA";
  n.emit.enderEmit = {"AV PAULISTA", "1578",     "LOJA 2", "BELA VISTA", 3550308,     "SAO PAULO",
                      "SP",          "01310200", 1058,     "BRASIL",     "1132845000"};
  n.emit.IE = "111222333444";
  n.emit.CRT = 3;
  n.dest.CPF = "12345678909";
  n.dest.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

  Tdet& arroz = item(n, "1001", "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
                     "10063021", "5102", 2, 2590);
  // The discount brings the line to 50.00, which is the ICMS base on the next lines. 18.00% of
  // 50.00 gives the vICMS of 9.00.
  arroz.prod.vDesc = c(180);
  arroz.imposto.vTotTrib = c(712);
  arroz.imposto.ICMS.CST = "00";
  arroz.imposto.ICMS.vBC = c(5000);
  arroz.imposto.ICMS.pICMS = c(1800);
  arroz.imposto.ICMS.vICMS = c(900);
  // The PIS is 1.65% of 50.00, which is 0.825 and is given as 0.83. The COFINS on the next line is
  // 7.60% of 50.00, which gives 3.80.
  arroz.imposto.PIS = {"01", c(5000), c(165), c(83), {}, {}};
  arroz.imposto.COFINS = {"01", c(5000), c(760), c(380), {}, {}};

  Tdet& refri = item(n, "7894900011517", "REFRIGERANTE COLA 2L", "22021000", "5405", 3, 899);
  refri.prod.cEAN = refri.prod.cEANTrib = refri.prod.cProd;
  refri.prod.CEST = "0300700";
  refri.imposto.vTotTrib = c(863);
  refri.imposto.ICMS.CST = "60";
  // The retained values satisfy 27.90 × 18% − 1.80 = 3.222, given as 3.22.
  refri.imposto.ICMS.vBCSTRet = c(2790);
  refri.imposto.ICMS.pST = c(1800);
  refri.imposto.ICMS.vICMSSubstituto = c(180);
  refri.imposto.ICMS.vICMSSTRet = c(322);
  refri.imposto.PIS.CST = refri.imposto.COFINS.CST = "04";

  TICMSTot& t = n.total.ICMSTot;
  t.vBC = c(5000);
  t.vICMS = c(900);
  // vProd 78.77 = 51.80 + 26.97. vNF 76.97 is that sum minus the 1.80 discount.
  t.vProd = c(7877);
  t.vDesc = c(180);
  t.vPIS = c(83);
  t.vCOFINS = c(380);
  t.vNF = c(7697);
  t.vTotTrib = c(1575);
  TdetPag& cartao = n.pag.detPag.emplace_back();
  cartao.tPag = "03";
  cartao.vPag = c(5000);
  cartao.card = {2, "01027058000191", "01", "AUT4521"};
  TdetPag& dinheiro = n.pag.detPag.emplace_back();
  dinheiro.tPag = "01";
  dinheiro.vPag = c(3000);
  // Change of 3.03 = 50.00 (card) + 30.00 (cash) − 76.97.
  n.pag.vTroco = c(303);
  n.infAdic.infCpl = "Trib aprox R$ 15,75 Fonte: IBPT";
  n.infRespTec = {
      "11222333000181", "Suporte Tarvik", "suporte@tarvik.com.br", "1140028922", "", ""};
  PreencherChave(n);
  // The QR code embeds infNFe.Chave(), so it can only be built after PreencherChave.
  n.infNFeSupl = {"https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + n.infNFe.Chave() +
                      "|2|2|1|7C0E5E50D01011CCCFE4C5B152B7A97D754A97BC",
                  "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"};
  // A filled Signature makes GerarNFe write the Signature element, so the fixture covers it. The
  // first member references the infNFe Id.
  n.Signature = {"#" + n.infNFe.Id, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", "AAAA", "AAAA"};
  return n;
}

std::string xsd() { return (testutil::data_dir() / "nfe/xsd/derived/nfe_v4.00.xsd").string(); }

// On failure, the message lists every schema message, one per line, followed by the XML that
// failed.
void espera_valido(const std::string& xml, const std::string& arquivo_xsd) {
  cfe::ResultadoValidacao r = cfe::ValidarSchema(xml, arquivo_xsd);
  std::string mensagens;
  for (const auto& m : r.mensagens) mensagens += m + "\n";
  EXPECT_TRUE(r.valido) << mensagens << xml;
}

// Generating with the default declaration = true is what puts the XML declaration at the start of
// kNotaSimples.
TEST(NFeWriter, WritesTheHandWrittenNote) {
  TNFe n = nota_simples();
  EXPECT_EQ(TNFeW(n).GerarNFe(), kNotaSimples);
}

TEST(NFeWriter, WritesTheHandWrittenRegimeNormalNote) {
  const std::filesystem::path esperado = testutil::fixtures_dir() / "nfce/nfce-regime-normal.xml";
  TNFe n = nota_regime_normal();
  EXPECT_EQ(n.infNFe.Chave(), "35261212345678000195650010000001241076543210");
  EXPECT_EQ(TNFeW(n).GerarNFe(), testutil::read_file(esperado));
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/nfe_v4.00.xsd");
  // The schema check runs on the fixture file. When the byte comparison above passes, this is also
  // the writer's output.
  espera_valido(testutil::read_file(esperado), xsd());
}

TEST(NFeWriter, RoundTripGivesTheSameBytes) {
  TNFe n = nota_simples();
  n.dest.CPF = "12345678909";
  n.dest.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
  // ICMS is reset before switching to CST 00, so no field from the Simples CSOSN is carried over.
  // The values give 18% of 9.00 = 1.62.
  n.det[0].imposto.ICMS = {};
  n.det[0].imposto.ICMS.CST = "00";
  n.det[0].imposto.ICMS.vBC = c(900);
  n.det[0].imposto.ICMS.pICMS = Currency::FromRaw(180000);
  n.det[0].imposto.ICMS.vICMS = c(162);
  // The PIS is 1.65% of 9.00, which is 0.1485 and is given as 0.15.
  n.det[0].imposto.PIS = {"01", c(900), Currency::FromRaw(16500), c(15), {}, {}};
  n.det[1].imposto.ICMS = {};
  n.det[1].imposto.ICMS.CST = "60";
  // The values give 18% of 8.00 = 1.44 in vICMSSTRet. The ICMS group comes from CST 60, which the
  // check below reads back as "ICMS60".
  n.det[1].imposto.ICMS.vBCSTRet = c(800);
  n.det[1].imposto.ICMS.pST = Currency::FromRaw(180000);
  n.det[1].imposto.ICMS.vICMSSTRet = c(144);
  n.det[1].imposto.COFINS.CST = "06";
  // This card payment is appended after the cash one from nota_simples, so it is detPag[1] when
  // read back.
  TdetPag& cartao = n.pag.detPag.emplace_back();
  cartao.tPag = "03";
  cartao.vPag = c(100);
  cartao.card = {2, "01027058000191", "01", "AUT123"};
  // This is the version 3 online form, which has only the key, the version and tpAmb, as in the
  // qrcode.h layout.
  n.infNFeSupl = {
      "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + n.infNFe.Chave() + "|3|2",
      "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"};
  n.Signature = {"#" + n.infNFe.Id, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", "AAAA", "AAAA"};
  // A filled protNFe makes GerarXmlNFe write an nfeProc instead of a bare NFe. For that reason,
  // the result is checked against the procNFe schema.
  n.protNFe.infProt = {"",
                       2,
                       "SP_NFCE_PL_009_V400",
                       n.infNFe.Chave(),
                       n.ide.dhEmi,
                       "135260000000042",
                       "AAAAAAAAAAAAAAAAAAAAAAAAAAA=",
                       100,
                       "Autorizado o uso da NF-e",
                       "",
                       ""};
  std::string xml = GerarXmlNFe(n);
  TNFe lido = LerNFe(xml);
  // Writing the parsed note must give the same bytes. Any field the reader drops or the writer
  // reformats shows up here.
  EXPECT_EQ(GerarXmlNFe(lido), xml);
  EXPECT_EQ(lido.pag.detPag[1].card.cAut, "AUT123");
  EXPECT_EQ(lido.det[1].imposto.ICMS.Grupo(), "ICMS60");
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/procNFe_v4.00.xsd");
  espera_valido(xml, (testutil::data_dir() / "nfe/xsd/derived/procNFe_v4.00.xsd").string());
}

TEST(NFeWriter, NumbersAndTexts) {
  TNFe n = nota_simples();
  // FromRaw(12345) has four significant decimals, so ValorVariavel keeps all four.
  n.det[1].prod.vUnCom = Currency::FromRaw(12345);  // 1.2345
  // FromRaw(12340) is 1.2340. The trailing zero past the second decimal is dropped, giving 1.234.
  n.det[1].prod.vUnTrib = Currency::FromRaw(12340);
  // The tab becomes one blank, as does the CR LF pair and the double blank. In element text, only
  // the ampersand is escaped and the double quotes stay as they are.
  n.det[1].prod.xProd = "A\tB\r\nC  \"D\" & E";
  std::string xml = TNFeW(n).GerarNFe();
  EXPECT_NE(xml.find("<vUnCom>1.2345</vUnCom>"), std::string::npos);
  EXPECT_NE(xml.find("<vUnTrib>1.234</vUnTrib>"), std::string::npos);
  EXPECT_NE(xml.find("<xProd>A B C \"D\" &amp; E</xProd>"), std::string::npos);
}

class NFeAssinatura : public ::testing::Test {
 protected:
  // Every signing test needs the NF-e schema and the test PKI directory, which holds the
  // certificates, the CA and the keystores.
  void SetUp() override {
    TARVIK_REQUIRE_DATA("nfe/xsd/derived/nfe_v4.00.xsd");
    pki_ = testutil::pki_nfce();
  }
  // xmlsec1's verdict on the signed file, with the test CA as the only trust.
  testutil::CommandResult verificar(const std::string& xml) {
    write_file(pasta_ / "nota.xml", xml);
    // With --id-attr:Id infNFe, xmlsec1 resolves the Reference URI "#NFe…" to the Id attribute of
    // infNFe. Passing only ac.pem as trusted makes a chain to any other CA fail.
    return testutil::RunCommand("/usr/bin/xmlsec1",
                                {"--verify", "--id-attr:Id", "infNFe", "--trusted-pem",
                                 (pki_ / "ac.pem").string(), (pasta_ / "nota.xml").string()},
                                pasta_.path());
  }
  // This wraps testutil::write_file so verificar can call it unqualified inside the fixture.
  static void write_file(const std::filesystem::path& p, const std::string& s) {
    testutil::write_file(p, s);
  }
  std::filesystem::path pki_;
  testutil::TempDir pasta_;
};

TEST_F(NFeAssinatura, SignedNotesValidateAndVerify) {
  // Each case runs once per keystore, so both A1 files must load and sign with the issuer's CNPJ.
  for (const char* arquivo : {"a1.pfx", "a1-legado.pfx"}) {
    SCOPED_TRACE(arquivo);
    TCertificadoA1 a1 = TCertificadoA1::Carregar((pki_ / arquivo).string(), testutil::senha_a1());
    EXPECT_EQ(a1.CNPJ(), "12345678000195");
    // tpEmis 1 is the normal emission and 9 is offline. Case 9 also needs dhCont and xJust, and
    // for version 2 it needs a digest inside the QR code.
    for (int tpEmis : {1, 9}) {
      TNFe n = nota_simples();
      n.ide.tpEmis = tpEmis;
      if (tpEmis == 9) {
        n.ide.dhCont = n.ide.dhEmi;
        n.ide.xJust = "Sem comunicação com a SEFAZ";
      }
      // The key is computed again from the changed ide, so the Id and the QR code match this
      // tpEmis.
      PreencherChave(n);
      TParametrosQrCode qr{"https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode",
                           "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta", "000001",
                           "0123456789ABCDEF0123456789ABCDEF0123"};
      // A non-empty IdCSC and CSC select QR version 2. For tpEmis 9 this fills
      // Signature.DigestValue before AssinarNFe runs.
      PreencherInfNFeSupl(n, qr, a1);
      // Signing comes after the QR code is filled.
      std::string xml = AssinarNFe(n, a1);
      espera_valido(xml, xsd());
      testutil::CommandResult r = verificar(xml);
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_NE(r.output.find("OK"), std::string::npos) << r.output;
      if (tpEmis == 9) {  // the QR code's digVal is the hex of the digest actually signed
        EXPECT_NE(n.infNFeSupl.qrCode.find(DigValQrCode(n.Signature.DigestValue)),
                  std::string::npos);
      }
      // Reading and writing again keeps the bytes, so the signature stays valid.
      EXPECT_EQ(TNFeW(LerNFe(xml)).GerarNFe(), xml);
    }
  }
}

TEST_F(NFeAssinatura, AChangedNoteFailsVerification) {
  TCertificadoA1 a1 = TCertificadoA1::Carregar((pki_ / "a1.pfx").string(), testutil::senha_a1());
  TNFe n = nota_simples();
  std::string xml = AssinarNFe(n, a1);
  // "<vNF>18.00</vNF>" is 16 characters long, so the replace below swaps exactly that element.
  size_t at = xml.find("<vNF>18.00</vNF>");
  ASSERT_NE(at, std::string::npos);
  // The total changes inside the signed infNFe, so the recomputed digest no longer matches and
  // xmlsec1 must exit with a non-zero status.
  xml.replace(at, 16, "<vNF>10.00</vNF>");
  EXPECT_NE(verificar(xml).status, 0);
}

TEST_F(NFeAssinatura, ACertificateFromAnUnknownCaFailsVerification) {
  // This keystore's chain does not lead to ac.pem, so the signature itself is sound but its trust
  // check fails.
  TCertificadoA1 a1 =
      TCertificadoA1::Carregar((pki_ / "estranho.pfx").string(), testutil::senha_a1());
  TNFe n = nota_simples();
  EXPECT_NE(verificar(AssinarNFe(n, a1)).status, 0);
}

TEST_F(NFeAssinatura, AWrongPasswordIsReportedWithoutAnyPassword) {
  std::string senha = testutil::senha_a1();
  // There are two wrong passwords: one is the right password with an extra character, the other is
  // unrelated. Each must raise EPdvException saying "senha incorreta".
  for (const std::string& tentativa : {senha + "x", std::string("segredo-errado")}) {
    try {
      TCertificadoA1::Carregar((pki_ / "a1.pfx").string(), tentativa);
      ADD_FAILURE() << "loaded with a wrong password";
    } catch (const base::EPdvException& e) {
      std::string texto = e.what();
      EXPECT_NE(texto.find("senha incorreta"), std::string::npos) << texto;
      // Neither the attempted password nor the right one may appear in the message.
      EXPECT_EQ(texto.find(tentativa), std::string::npos) << texto;
      EXPECT_EQ(texto.find(senha), std::string::npos) << texto;
    }
  }
  // A missing file and a file that is not a PFX keystore must also raise EPdvException.
  EXPECT_THROW(TCertificadoA1::Carregar((pki_ / "nao-existe.pfx").string(), senha),
               base::EPdvException);
  EXPECT_THROW(TCertificadoA1::Carregar((pki_ / "a1.pem").string(), senha), base::EPdvException);
}

}  // namespace
}  // namespace tarvik::nfe
