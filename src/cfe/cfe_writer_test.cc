// The CF-e writer: the sale-input form byte for byte, element choice per group,
// versions, alerts with their exact text and group path.
#include "cfe/cfe_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/date_time.h"

namespace tarvik::cfe {
namespace {

using base::Currency;

// A small Simples Nacional sale with one item and one cash payment.
void fill_sale(TCFe& cfe) {
  // Version 0.07 leaves out CEST, cAut and the document-level observations, and keeps any
  // observations inside infAdic.
  cfe.infCFe.versaoDadosEnt = Currency::FromDouble(0.07);
  cfe.ide.CNPJ = "16716114000172";
  cfe.ide.signAC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
  cfe.ide.numeroCaixa = 1;
  cfe.Emit.CNPJ = "60892858000130";
  // The expected output shows this as "103583675116": only the digits survive.
  cfe.Emit.IE = "103.583.675.116";
  cfe.Emit.indRatISSQN = irNao;
  TDetCollectionItem& item = cfe.Det.New();
  item.nItem = 1;
  item.Prod.cProd = "1";
  item.Prod.xProd = "Produto";
  // Written as "5102" once the dot is stripped.
  item.Prod.CFOP = "5.102";
  item.Prod.uCom = "UN";
  item.Prod.qCom = Currency(1);
  // A non-fuel item, so the value is written with two decimals, "2.50", and the rule letter is A.
  item.Prod.vUnCom = 2.5;
  // Under this test's regime, CSOSN 102 selects the ICMSSN102 subgroup, and PIS 49 selects PISSN.
  item.Imposto.ICMS.CSOSN = csosn102;
  item.Imposto.PIS.CST = pis49;
  item.Imposto.COFINS.CST = cof49;
  TMPCollectionItem& mp = cfe.Pagto.New();
  mp.cMP = mpDinheiro;
  mp.vMP = Currency(10);
}

std::string lines(std::initializer_list<const char*> parts) {
  std::string out;
  // Each part ends with CRLF. The declaration is placed in front without one, so the CRLF seen
  // after it in the output belongs to the document's own formatting.
  for (const char* p : parts) out += std::string(p) + "\r\n";
  return out;
}

TEST(TCFeW, SaleInputIndentedByteForByte) {
  TCFe cfe;
  fill_sale(cfe);
  // Indentation is set on the TCFe, whose own GerarXML is called below, so nesting is written as
  // three spaces per level.
  cfe.IdentarXML = true;
  cfe.TamanhoIdentacao = 3;
  // Besides the layout, the expected text shows that an empty dest is still written, numeroCaixa
  // is padded to "001", qCom gets four decimals, Orig 0 is written, and ISSQN and obsFisco do not
  // appear.
  std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + lines({
      "<CFe>",
      "   <infCFe versaoDadosEnt=\"0.07\">",
      "      <ide>",
      "         <CNPJ>16716114000172</CNPJ>",
      "         <signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>",
      "         <numeroCaixa>001</numeroCaixa>",
      "      </ide>",
      "      <emit>",
      "         <CNPJ>60892858000130</CNPJ>",
      "         <IE>103583675116</IE>",
      "         <indRatISSQN>N</indRatISSQN>",
      "      </emit>",
      "      <dest>",
      "      </dest>",
      "      <det nItem=\"1\">",
      "         <prod>",
      "            <cProd>1</cProd>",
      "            <xProd>Produto</xProd>",
      "            <CFOP>5102</CFOP>",
      "            <uCom>UN</uCom>",
      "            <qCom>1.0000</qCom>",
      "            <vUnCom>2.50</vUnCom>",
      "            <indRegra>A</indRegra>",
      "         </prod>",
      "         <imposto>",
      "            <ICMS>",
      "               <ICMSSN102>",
      "                  <Orig>0</Orig>",
      "                  <CSOSN>102</CSOSN>",
      "               </ICMSSN102>",
      "            </ICMS>",
      "            <PIS>",
      "               <PISSN>",
      "                  <CST>49</CST>",
      "               </PISSN>",
      "            </PIS>",
      "            <COFINS>",
      "               <COFINSSN>",
      "                  <CST>49</CST>",
      "               </COFINSSN>",
      "            </COFINS>",
      "         </imposto>",
      "      </det>",
      "      <total>",
      "         <vCFeLei12741>0.00</vCFeLei12741>",
      "      </total>",
      "      <pgto>",
      "         <MP>",
      "            <cMP>01</cMP>",
      "            <vMP>10.00</vMP>",
      "         </MP>",
      "      </pgto>",
      "   </infCFe>",
      "</CFe>"});
  EXPECT_EQ(cfe.GerarXML(true), expected);
}

// Writes one form and keeps the alerts.
struct Written {
  std::string xml;
  std::vector<std::string> alerts;
  // Both checks are substring matches, so a test can assert a single tag run or the tail of an
  // alert.
  bool has(const std::string& s) const { return xml.find(s) != std::string::npos; }
  bool alerted(const std::string& s) const {
    return std::any_of(alerts.begin(), alerts.end(),
                       [&](const std::string& a) { return a.find(s) != std::string::npos; });
  }
};
Written write(TCFe& cfe, bool venda, bool alertas = true) {
  TCFeW writer(cfe);
  // The test cases set AjustarTagNro on the TCFe, so the writer's option is copied from it here.
  writer.Opcoes.AjustarTagNro = cfe.AjustarTagNro;
  writer.Gerador.Opcoes.Alertas = alertas;
  writer.GerarXml(venda);
  // With alerts off, the group path must be empty after a full write; every group opened was also
  // closed.
  if (!alertas) {
    EXPECT_TRUE(writer.Gerador.TagNivel().empty());
  }
  return {std::string(writer.Gerador.ArquivoFormatoXML.Texto()), writer.Gerador.ListaDeAlertas};
}

TEST(TCFeW, IssuerRegistrationsAndRegime) {
  TCFe cfe;
  fill_sale(cfe);
  cfe.Emit.cRegTribISSQN = RTISSMEI;
  Written w = write(cfe, true);
  // Without IM, neither IM nor cRegTribISSQN is written, even though the regime is MEI.
  EXPECT_FALSE(w.has("<IM>"));
  EXPECT_FALSE(w.has("cRegTribISSQN"));
  cfe.Emit.IM = "123";
  // With IM set, MEI is written as 5 straight after it.
  EXPECT_TRUE(write(cfe, true).has("<IM>123</IM><cRegTribISSQN>5</cRegTribISSQN>"));
  cfe.Emit.cRegTribISSQN = RTISSNenhum;
  EXPECT_FALSE(write(cfe, true).has("cRegTribISSQN"));
  cfe.Emit.IE = "";
  // Empty IE: the blank padding is filtered out of the content, leaving an empty element.
  EXPECT_TRUE(write(cfe, true).has("<IE></IE>"));
  cfe.Emit.cRegTrib = RTRegimeNormal;
  // The normal regime is 3, and it is written only in the full coupon.
  EXPECT_TRUE(write(cfe, false).has("<cRegTrib>3</cRegTrib>"));
  EXPECT_FALSE(write(cfe, true).has("cRegTrib>"));
}

TEST(TCFeW, SoftwareHouseAndBuyerNumbers) {
  TCFe cfe;
  fill_sale(cfe);
  cfe.ide.CNPJ = "";
  Written w = write(cfe, true);
  // An empty software-house CNPJ is written as zeros and raises a B11 alert.
  EXPECT_TRUE(w.has("<ide><CNPJ>00000000000000</CNPJ>"));
  EXPECT_TRUE(w.alerted("ID:B11/CNPJ(CNPJ) - Conteúdo inválido."));
  EXPECT_TRUE(w.has("<dest></dest>"));
  // The CPF punctuation is removed and the CPF tag is chosen for an 11-digit number.
  cfe.Dest.CNPJCPF = "529.982.247-25";
  cfe.Dest.xNome = "Fulano de Tal";
  EXPECT_TRUE(write(cfe, true).has("<dest><CPF>52998224725</CPF><xNome>Fulano de Tal</xNome></dest>"));
}

TEST(TCFeW, StreetNumberAdjustment) {
  struct Case {
    const char* nro;
    bool ajustar;
    const char* written;
  } cases[] = {{"7", true, "<nro>007</nro>"},
               {"7", false, "<nro>7</nro>"},
               {"12", true, "<nro>012</nro>"},
               {"7A", true, "<nro>7A</nro>"},
               {" 123 ", true, "<nro>123</nro>"}};
  for (const Case& c : cases) {
    TCFe cfe;
    fill_sale(cfe);
    cfe.AjustarTagNro = c.ajustar;
    cfe.Emit.EnderEmit.nro = c.nro;
    cfe.Entrega.nro = c.nro;
    cfe.Entrega.xLgr = "Rua A";
    cfe.Entrega.xBairro = "Centro";
    cfe.Entrega.xMun = "Sao Paulo";
    cfe.Entrega.UF = "SP";
    // Adding 5 skips the "<nro>" prefix of the expected text, which has already been written into
    // the search string, so this checks the issuer address in the full coupon.
    EXPECT_TRUE(write(cfe, false).has(std::string("<enderEmit><nro>") + (c.written + 5))) << c.nro;
    // The delivery address is written in the sale form too, right after xLgr.
    EXPECT_TRUE(write(cfe, true).has(std::string("<xLgr>Rua A</xLgr>") + c.written)) << c.nro;
  }
}

TEST(TCFeW, DeliveryOnlyWhenGivenAndStateChecked) {
  TCFe cfe;
  fill_sale(cfe);
  EXPECT_FALSE(write(cfe, true).has("<entrega>"));
  cfe.Entrega.UF = "sp";
  Written w = write(cfe, true);
  // A lowercase UF alone is enough to write the group, with its mandatory empty tags self-closed.
  EXPECT_TRUE(w.has("<entrega><xLgr/><nro/><xBairro/><xMun/><UF>sp</UF></entrega>"));
  EXPECT_TRUE(w.alerted("TAG:<CFe><entrega> ID:G07/UF(Sigla da UF) - Conteúdo inválido."));
}

TEST(TCFeW, BlanksKeptOnlyInComplementaryInformation) {
  TCFe cfe;
  fill_sale(cfe);
  cfe.InfAdic.infCpl = "Volte  sempre";
  cfe.Det[0].Prod.xProd = "Cafe  moido";
  Written w = write(cfe, true);
  EXPECT_TRUE(w.has("<infAdic><infCpl>Volte  sempre</infCpl></infAdic>"));
  // xProd's double blank is collapsed, so only infCpl keeps it.
  EXPECT_TRUE(w.has("<xProd>Cafe moido</xProd>"));
}

TEST(TCFeW, IcmsGroupChoice) {
  struct Case {
    TRegTrib regime;
    TCSTIcms cst;
    TCSOSNIcms csosn;
    const char* venda;
  } cases[] = {
      {RTRegimeNormal, cst00, csosnVazio, "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS>"},
      {RTRegimeNormal, cst90, csosnVazio, "<ICMS00><Orig>0</Orig><CST>90</CST>"},
      {RTRegimeNormal, cst60, csosnVazio, "<ICMS><ICMS40><Orig>0</Orig><CST>60</CST></ICMS40></ICMS>"},
      {RTRegimeNormal, cst10, csosnVazio, "<ICMS></ICMS>"},
      {RTSimplesNacional, cst00, csosn500, "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN102></ICMS>"},
      {RTSimplesNacional, cst00, csosn900, "<ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>18.00</pICMS></ICMSSN900>"},
      {RTSimplesNacional, cst00, csosn101, "<ICMS></ICMS>"},
  };
  for (const Case& c : cases) {
    TCFe cfe;
    fill_sale(cfe);
    cfe.Emit.cRegTrib = c.regime;
    TICMS& icms = cfe.Det[0].Imposto.ICMS;
    icms.CST = c.cst;
    icms.CSOSN = c.csosn;
    icms.pICMS = Currency(18);
    icms.vICMS = Currency::FromDouble(0.45);
    Written venda = write(cfe, true);
    EXPECT_TRUE(venda.has(c.venda)) << c.venda << "\n" << venda.xml;
    // vICMS is a full-coupon-only row, so it never appears in the sale form.
    EXPECT_FALSE(venda.has("<vICMS>"));
    // Only the 00 and SN900 subgroups carry the rate, so only they write pICMS and vICMS in the
    // full coupon.
    bool com_valor = std::string(c.venda).find("ICMS00") != std::string::npos ||
                     std::string(c.venda).find("ICMSSN900") != std::string::npos;
    EXPECT_EQ(write(cfe, false).has("<pICMS>18.00</pICMS><vICMS>0.45</vICMS>"), com_valor) << c.venda;
  }
}

TEST(TCFeW, PisAndCofinsGroupChoice) {
  struct Case {
    TCstPis pis;
    double vBC, pPIS, qBCProd, vAliqProd;
    const char* venda;
    const char* cofins;
    bool conflito;
  } cases[] = {
      {pis01, 10, 0.0165, 0, 0, "<PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>0.0165</pPIS></PISAliq></PIS>",
       "<COFINS><COFINSAliq><CST>01</CST><vBC>10.00</vBC><pCOFINS>0.0165</pCOFINS></COFINSAliq></COFINS>", false},
      {pis03, 0, 0, 2, 0.1, "<PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.1000</vAliqProd></PISQtde>",
       "<COFINSQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.1000</vAliqProd></COFINSQtde>", false},
      {pis07, 0, 0, 0, 0, "<PIS><PISNT><CST>07</CST></PISNT></PIS>",
       "<COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>", false},
      {pis99, 0, 0, 1, 0.5, "<PISOutr><CST>99</CST><qBCProd>1.0000</qBCProd><vAliqProd>0.5000</vAliqProd></PISOutr>",
       "<COFINSOutr><CST>99</CST><qBCProd>1.0000</qBCProd><vAliqProd>0.5000</vAliqProd></COFINSOutr>", false},
      {pis50, 5, 1, 0, 0, "<PISOutr><CST>50</CST><vBC>5.00</vBC><pPIS>1.0000</pPIS></PISOutr>",
       "<COFINSOutr><CST>50</CST><vBC>5.00</vBC><pCOFINS>1.0000</pCOFINS></COFINSOutr>", false},
      {pis99, 5, 1, 1, 0.5, "<PISOutr><CST>99</CST><qBCProd>1.0000</qBCProd><vAliqProd>0.5000</vAliqProd></PISOutr>",
       "<COFINSOutr><CST>99</CST><qBCProd>1.0000</qBCProd>", true},
  };
  for (const Case& c : cases) {
    TCFe cfe;
    fill_sale(cfe);
    TPIS& pis = cfe.Det[0].Imposto.PIS;
    pis.CST = c.pis;
    pis.vBC = Currency::FromDouble(c.vBC);
    pis.pPIS = Currency::FromDouble(c.pPIS);
    pis.qBCProd = Currency::FromDouble(c.qBCProd);
    pis.vAliqProd = Currency::FromDouble(c.vAliqProd);
    TCOFINS& cofins = cfe.Det[0].Imposto.COFINS;
    cofins.CST = static_cast<TCstCofins>(c.pis);  // same ordinals
    cofins.vBC = pis.vBC;
    cofins.pCOFINS = pis.pPIS;
    cofins.qBCProd = pis.qBCProd;
    cofins.vAliqProd = pis.vAliqProd;
    Written w = write(cfe, true);
    EXPECT_TRUE(w.has(c.venda)) << c.venda << "\n" << w.xml;
    EXPECT_TRUE(w.has(c.cofins)) << c.cofins;
    // The alert names the subgroup Q06/PISOutr and lists the rate tags and then the quantity tags,
    // each joined with " e ".
    EXPECT_EQ(w.alerted("Q06/PISOutr(Grupo PIS outras operações) - As TAG <vBC> e <pPIS> não podem "
                        "ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>."),
              c.conflito);
    // COFINS raises its own alert for its subgroup, S06/COFINSOutr.
    EXPECT_EQ(w.alerted("S06/COFINSOutr"), c.conflito);
  }
}

TEST(TCFeW, TaxValuesOnlyInTheFullCoupon) {
  TCFe cfe;
  fill_sale(cfe);
  TImposto& imposto = cfe.Det[0].Imposto;
  imposto.PIS.CST = pis01;
  imposto.PIS.vPIS = Currency::FromDouble(0.16);
  imposto.PISST.vBc = Currency(1);
  imposto.PISST.pPis = Currency::FromDouble(0.5);
  imposto.COFINSST.qBCProd = Currency(2);
  imposto.COFINSST.vAliqProd = Currency::FromDouble(0.25);
  Written venda = write(cfe, true);
  // The ST groups write their bases and rates in the sale form, but not their tax values.
  EXPECT_TRUE(venda.has("<PISST><vBC>1.00</vBC><pPIS>0.5000</pPIS></PISST>"));
  EXPECT_TRUE(venda.has("<COFINSST><qBCProd>2.0000</qBCProd><vAliqProd>0.2500</vAliqProd></COFINSST>"));
  Written full = write(cfe, false);
  EXPECT_TRUE(full.has("<vPIS>0.16</vPIS></PISAliq>"));
  // The full coupon writes PISST's vPIS even when it is zero.
  EXPECT_TRUE(full.has("<pPIS>0.5000</pPIS><vPIS>0.00</vPIS></PISST>"));
  // COFINSST omits a zero vCOFINS, so the group closes right after vAliqProd.
  EXPECT_TRUE(full.has("<vAliqProd>0.2500</vAliqProd></COFINSST>"));  // optional zero vCOFINS
}

TEST(TCFeW, ServiceItemsWriteIssqn) {
  TCFe cfe;
  fill_sale(cfe);
  TISSQN& issqn = cfe.Det[0].Imposto.ISSQN;
  issqn.cNatOp = 1;
  Written none = write(cfe, true);
  // A positive cNatOp rules out ICMS, and with no positive amount ISSQN is not written either.
  EXPECT_FALSE(none.has("<ICMS>"));
  EXPECT_FALSE(none.has("<ISSQN>"));
  issqn.vDeducISSQN = Currency();
  issqn.vAliq = Currency(5);
  issqn.cMunFG = 3550308;
  issqn.indIncFisc = iiNao;
  Written w = write(cfe, true);
  // vAliq 5 is padded to "005.00", cNatOp 1 to "01", and iiNao is written as 2.
  EXPECT_TRUE(w.has("<ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>005.00</vAliq><cMunFG>3550308</cMunFG>"
                    "<cNatOp>01</cNatOp><indIncFisc>2</indIncFisc></ISSQN>"));
  EXPECT_FALSE(w.alerted("cMunFG"));
  issqn.cMunFG = 0;
  Written bad = write(cfe, true);
  // A zero municipality code is absent from the output and raises a U06 alert.
  EXPECT_FALSE(bad.has("cMunFG"));
  EXPECT_TRUE(bad.alerted("ID:U06/cMunFG(Código do Município FG) - Conteúdo inválido."));
}

TEST(TCFeW, FuelUnitValueAndRule) {
  TCFe cfe;
  fill_sale(cfe);
  cfe.Det[0].Prod.EhCombustivel = true;
  cfe.Det[0].Prod.vUnCom = 5.679;
  EXPECT_TRUE(write(cfe, true).has("<vUnCom>5.679</vUnCom><indRegra>T</indRegra>"));
  // The writer stores the rule back into the item it read.
  EXPECT_EQ(cfe.Det[0].Prod.indRegra, irTruncamento);
  cfe.Det[0].Prod.EhCombustivel = false;
  EXPECT_TRUE(write(cfe, true).has("<vUnCom>5.68</vUnCom><indRegra>A</indRegra>"));
  EXPECT_EQ(cfe.Det[0].Prod.indRegra, irArredondamento);
}

TEST(TCFeW, LayoutVersions) {
  struct Case {
    double versao;
    bool cest, caut, obs_infadic, obs_documento;
  } cases[] = {{0.07, false, false, true, false},
               {0.08, true, false, false, true},
               {0.09, true, true, false, true}};
  for (const Case& c : cases) {
    TCFe cfe;
    fill_sale(cfe);
    cfe.infCFe.versaoDadosEnt = Currency::FromDouble(c.versao);
    cfe.Det[0].Prod.CEST = "0100100";
    cfe.Pagto[0].cAut = "123456";
    TobsFiscoCollectionItem& obs = cfe.InfAdic.obsFisco.New();
    obs.xCampo = "xCampo1";
    obs.xTexto = "texto";
    TobsFiscoCollectionItem& doc = cfe.obsFisco.New();
    doc.xCampo = "06.07.05.04";
    doc.xTexto = "Comete crime quem sonega";
    Written venda = write(cfe, true);
    EXPECT_EQ(venda.has("<CEST>0100100</CEST>"), c.cest) << c.versao;
    EXPECT_EQ(venda.has("<cAut>123456</cAut>"), c.caut) << c.versao;
    // Observations of either kind never appear in the sale form.
    EXPECT_FALSE(venda.has("obsFisco"));
    Written full = write(cfe, false);
    EXPECT_EQ(full.has("<infAdic><obsFisco xCampo=\"xCampo1\"><xTexto>texto</xTexto></obsFisco></infAdic>"),
              c.obs_infadic) << c.versao;
    EXPECT_EQ(full.has("</infAdic><obsFisco xCampo=\"06.07.05.04\"><xTexto>Comete crime quem sonega</xTexto>"
                       "</obsFisco></infCFe>"),
              c.obs_documento) << c.versao;
  }
}

TEST(TCFeW, ObservationFieldNamesAreEscapedAndReadBack) {
  TCFe cfe;
  fill_sale(cfe);
  cfe.infCFe.versao = cfe.infCFe.versaoDadosEnt = Currency::FromDouble(0.08);
  TobsFiscoDetCollectionItem& det = cfe.Det[0].Prod.obsFiscoDet.New();
  det.xCampoDet = "Lei \"A\" & <B>";
  det.xTextoDet = "t";
  TobsFiscoCollectionItem& doc = cfe.obsFisco.New();
  doc.xCampo = "d'agua";
  doc.xTexto = "t";
  Written full = write(cfe, false);
  // Quotes, ampersand and angle brackets in the attribute value are escaped.
  EXPECT_TRUE(full.has("<obsFiscoDet xCampoDet=\"Lei &quot;A&quot; &amp; &lt;B&gt;\">"))
      << full.xml;
  // The apostrophe is escaped as a numeric character reference.
  EXPECT_TRUE(full.has("<obsFisco xCampo=\"d&#39;agua\">")) << full.xml;
  TCFe lido;
  // Reading the full coupon back must give the original, unescaped names.
  lido.SetXMLString(full.xml);
  ASSERT_EQ(lido.Det.Count(), 1);
  ASSERT_EQ(lido.Det[0].Prod.obsFiscoDet.Count(), 1);
  EXPECT_EQ(lido.Det[0].Prod.obsFiscoDet[0].xCampoDet, det.xCampoDet);
  ASSERT_EQ(lido.obsFisco.Count(), 1);
  EXPECT_EQ(lido.obsFisco[0].xCampo, doc.xCampo);
}

TEST(TCFeW, ObservationAlerts) {
  TCFe cfe;
  fill_sale(cfe);
  cfe.infCFe.versaoDadosEnt = Currency::FromDouble(0.08);
  // Eleven observations: the first has a 21-character name, the second a valid one, and the rest
  // empty names.
  for (int i = 0; i < 11; ++i) cfe.obsFisco.New().xTexto = "t";
  cfe.obsFisco[0].xCampo = "123456789012345678901";
  cfe.obsFisco[1].xCampo = "x";
  Written w = write(cfe, false);
  // At version 0.08 the document-level list uses the ZA01 and ZA02 ids.
  EXPECT_TRUE(w.alerted("ID:ZA01/obsFisco(Observações de interesse do fisco) - Número de ocorrências "
                        "maior que o máximo permitido - Máximo 10."));
  EXPECT_TRUE(w.alerted("ID:ZA02/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido."));
  EXPECT_TRUE(w.alerted("ID:ZA02/xCampo(Identificação do Campo) - Nenhum valor informado."));
}

TEST(TCFeW, ManyItemsAndPaymentsAreWrittenWithAlerts) {
  TCFe cfe;
  fill_sale(cfe);
  // Items 2 to 501, together with the one from fill_sale, make 501 items, one over the limit.
  for (int i = 2; i <= 501; ++i) {
    TDetCollectionItem& item = cfe.Det.New();
    item.nItem = i;
    item.Prod.xProd = "x";
  }
  for (int i = 0; i < 10; ++i) cfe.Pagto.New().vMP = Currency(1);
  Written w = write(cfe, true);
  EXPECT_TRUE(w.has("<det nItem=\"501\">"));
  // The alert path is just <CFe>, because det is closed by the time the count is checked and
  // infCFe is left out of the path.
  EXPECT_TRUE(w.alerted("TAG:<CFe> ID:H02/nItem(Numero do item) - Número de ocorrências maior que o "
                        "máximo permitido - Máximo 500."));
  EXPECT_TRUE(w.alerted("TAG:<CFe><pgto> ID:WA02/MP(Grupo de informações sobre Pagamento do CFe) - "
                        "Número de ocorrências maior que o máximo permitido - Máximo 10."));
  size_t mps = 0;
  // Counts every <MP> start tag; one from fill_sale plus ten added gives eleven, all written.
  for (size_t at = 0; (at = w.xml.find("<MP>", at)) != std::string::npos; ++at) ++mps;
  EXPECT_EQ(mps, 11u);
}

TEST(TCFeW, AlertsOffWriteTheSameText) {
  TCFe cfe;
  fill_sale(cfe);
  for (int i = 2; i <= 501; ++i) cfe.Det.New().nItem = i;
  for (int i = 0; i < 11; ++i) cfe.Pagto.New().vMP = Currency(1);
  cfe.ide.cUF = 99;
  cfe.signature.DigestValue = std::string(44, 'D');
  cfe.signature.SignatureValue = std::string(344, 'V');
  // The certificate is over its length limit, which raises an alert.
  cfe.signature.X509Certificate = std::string(2252, 'C');  // over its limit: an alert
  for (bool venda : {true, false}) {
    Written com = write(cfe, venda);
    Written sem = write(cfe, venda, false);
    EXPECT_FALSE(com.alerts.empty());
    EXPECT_TRUE(sem.alerts.empty());
    // Switching alerts off must not change a byte of the output.
    EXPECT_EQ(sem.xml, com.xml);
  }
  // The signature generator ends with no alerts: the loop's last write ran with alerts off, and
  // that setting was passed on to the signature generator.
  EXPECT_TRUE(cfe.signature.Gerador().ListaDeAlertas.empty());
}

TEST(TCFeW, StateCodeAlertInFullCouponOnly) {
  TCFe cfe;
  fill_sale(cfe);
  cfe.ide.cUF = 99;
  // The exact text, group path included, must match one alert.
  const std::string alert =
      "TAG:<CFe><ide> ID:B02/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido.";
  Written full = write(cfe, false);
  EXPECT_NE(std::find(full.alerts.begin(), full.alerts.end(), alert), full.alerts.end());
  // cUF is written only in the full coupon, so the sale form can raise no alert for it.
  EXPECT_FALSE(write(cfe, true).alerted("cUF"));
  cfe.ide.cUF = 35;
  EXPECT_FALSE(write(cfe, false).alerted("cUF"));
}

TEST(TCFeW, DeviceFieldsAndTotalsOfTheFullCoupon) {
  TCFe cfe;
  fill_sale(cfe);
  cfe.infCFe.versao = Currency::FromDouble(0.07);
  // versaoSB 10203 is written zero-padded as "010203".
  cfe.infCFe.versaoSB = 10203;
  // The ID has no prefix, so Id gains "CFe" and the signature URI uses the same digits.
  cfe.infCFe.ID = "35170408723218000186599000113100000279731880";
  cfe.ide.cUF = 35;
  cfe.ide.nCFe = 27;
  cfe.ide.SetDataHoraEmissao(base::EncodeDate(2017, 4, 27) + base::EncodeTime(16, 1, 2));
  cfe.ide.tpAmb = taProducao;
  cfe.Total.vCFe = Currency::FromDouble(2.5);
  cfe.Total.DescAcrEntr.vDescSubtot = Currency::FromDouble(0.1);
  cfe.Pagto.vTroco = Currency::FromDouble(7.5);
  Written w = write(cfe, false);
  EXPECT_TRUE(w.has("<infCFe versao=\"0.07\" versaoDadosEnt=\"0.07\" versaoSB=\"010203\" "
                    "Id=\"CFe35170408723218000186599000113100000279731880\">"));
  EXPECT_TRUE(w.has("<cUF>35</cUF><nCFe>000027</nCFe><dEmi>20170427</dEmi><hEmi>160102</hEmi>"
                    "<cDV>0</cDV><tpAmb>1</tpAmb>"));
  EXPECT_TRUE(w.has("<total><vCFe>2.50</vCFe><DescAcrEntr><vDescSubtot>0.10</vDescSubtot>"
                    "</DescAcrEntr><vCFeLei12741>0.00</vCFeLei12741></total>"));
  EXPECT_TRUE(w.has("</MP><vTroco>7.50</vTroco></pgto>"));
  // Under the default taSomenteSeAssinada, an unsigned coupon has no Signature element.
  EXPECT_FALSE(w.has("<Signature"));
  cfe.signature.DigestValue = "d";
  cfe.signature.SignatureValue = "s";
  cfe.signature.X509Certificate = "c";
  // Once all three parts are set, the signature is appended inside CFe, after infCFe.
  Written signed_coupon = write(cfe, false);
  EXPECT_TRUE(signed_coupon.has("<Reference URI=\"#CFe35170408723218000186599000113100000279731880\">"));
  EXPECT_TRUE(signed_coupon.has("<DigestValue>d</DigestValue></Reference></SignedInfo>"
                                "<SignatureValue>s</SignatureValue><KeyInfo><X509Data>"
                                "<X509Certificate>c</X509Certificate></X509Data></KeyInfo></Signature></CFe>"));
}

}  // namespace
}  // namespace tarvik::cfe
