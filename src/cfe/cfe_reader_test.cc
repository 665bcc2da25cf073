// The reader's tolerance: field and group names, quotes, numbers, entities, dates,
// versions, device coupons against sale inputs, and its only errors.
#include "cfe/cfe_reader.h"

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/number_parse.h"

namespace tarvik::cfe {
namespace {

using base::Currency;

// A device-completed coupon (it holds <nserieSAT>) with `det` items and `extra`
// inside <prod>.
std::string coupon(const std::string& prod_extra = "", const std::string& tail = "") {
  // Builds one item (nItem 1, ICMS00 with CST 00 and pICMS 18) and one payment (cMP 03, 2.50);
  // `prod_extra` lands between xProd and qCom, and `tail` between pgto and the closing infCFe. The
  // tests edit this text with find() on its exact substrings, so changing any literal here can
  // break their replace calls.
  return "<CFe><infCFe Id=\"CFe35170408723218000186599000113100000279731880\" versao=\"0.07\" "
         "versaoDadosEnt=\"0.07\" versaoSB=\"010203\"><ide><cUF>35</cUF><nserieSAT>900001131"
         "</nserieSAT><dEmi>20170427</dEmi><hEmi>160102</hEmi><tpAmb>2</tpAmb></ide>"
         "<emit><CNPJ>08723218000186</CNPJ><xNome>Loja</xNome><cRegTrib>3</cRegTrib></emit>"
         "<dest><CPF>52998224725</CPF></dest>"
         "<det nItem=\"1\"><prod><cProd>1</cProd><xProd>Um</xProd>" + prod_extra +
         "<qCom>1.0000</qCom><vUnCom>2.50</vUnCom></prod><imposto><ICMS><ICMS00><Orig>0</Orig>"
         "<CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS></imposto></det>"
         "<total><vCFe>2.50</vCFe></total><pgto><MP><cMP>03</cMP><vMP>2.50</vMP></MP>"
         "<vTroco>0.00</vTroco></pgto>" + tail + "</infCFe></CFe>";
}

// Goes through TCFe::SetXMLString rather than TCFeR, so each test also covers how the document
// hands text to the reader and what it keeps as XMLOriginal.
void read(TCFe& cfe, const std::string& xml) { cfe.SetXMLString(xml); }

// Before the read the document holds three items numbered 9, a payment and an xFant. Because the
// coupon holds nserieSAT, all of that must go: exactly the one item and one payment in the text
// remain, and xFant is empty because the text has none.
TEST(TCFeR, DeviceCouponReplacesTheWholeDocument) {
  TCFe cfe;
  for (int i = 0; i < 3; ++i) cfe.Det.New().nItem = 9;
  cfe.Pagto.New();
  cfe.Emit.xFant = "antiga";
  read(cfe, coupon());
  ASSERT_EQ(cfe.Det.Count(), 1);
  EXPECT_EQ(cfe.Det[0].nItem, 1);
  EXPECT_EQ(cfe.Pagto.Count(), 1);
  // The coded fields come out as table values: cMP 03 gives mpCartaodeCredito, cRegTrib 3 gives
  // RTRegimeNormal and tpAmb 2 gives taHomologacao.
  EXPECT_EQ(cfe.Pagto[0].cMP, mpCartaodeCredito);
  EXPECT_EQ(cfe.Emit.xFant, "");
  EXPECT_EQ(cfe.Emit.cRegTrib, RTRegimeNormal);
  EXPECT_EQ(cfe.ide.tpAmb, taHomologacao);
  EXPECT_EQ(cfe.ide.nserieSAT, 900001131);
  // dEmi 20170427 is read as yyyymmdd and hEmi 160102 as hhmmss; both are views of one stored
  // date-time.
  EXPECT_EQ(cfe.ide.dEmi(), base::EncodeDate(2017, 4, 27));
  EXPECT_DOUBLE_EQ(cfe.ide.hEmi(), base::EncodeTime(16, 1, 2));
  // The Id attribute keeps only the text after its leading "CFe".
  EXPECT_EQ(cfe.infCFe.ID, "35170408723218000186599000113100000279731880");
  EXPECT_EQ(cfe.infCFe.versao, Currency::FromDouble(0.07));
  // versaoSB is read as an integer, so "010203" loses its leading zero and becomes 10203.
  EXPECT_EQ(cfe.infCFe.versaoSB, 10203);
  EXPECT_EQ(cfe.Dest.CNPJCPF, "52998224725");
  EXPECT_EQ(cfe.Det[0].Prod.vUnCom, 2.5);
  EXPECT_EQ(cfe.Det[0].Imposto.ICMS.pICMS, Currency(18));
}

// Without nserieSAT nothing is cleared, and the read group is laid over the existing data. Items
// and payments are appended, so one existing plus one read gives 2. Fields are handled one by one,
// not group by group: Emit.xNome keeps "Loja" although emit is present, while tpAmb and modelo are
// rewritten although absent. indRatISSQN "N" maps to irNao.
TEST(TCFeR, SaleInputIsLaidOverTheDocument) {
  TCFe cfe;
  cfe.ide.tpAmb = taHomologacao;
  cfe.ide.modelo = 59;
  cfe.Emit.xNome = "Loja";
  cfe.Det.New();
  cfe.Pagto.New();
  read(cfe,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"0.07\"><ide>"
       "<CNPJ>16716114000172</CNPJ><signAC>x</signAC><numeroCaixa>001</numeroCaixa></ide><emit>"
       "<CNPJ>60892858000130</CNPJ><IE>1</IE><indRatISSQN>N</indRatISSQN></emit><dest/>"
       "<det nItem=\"1\"><prod><cProd>1</cProd></prod></det><total/><pgto><MP><cMP>01</cMP>"
       "<vMP>1.00</vMP></MP></pgto></infCFe></CFe>");
  EXPECT_EQ(cfe.ide.tpAmb, taProducao);  // missing code: the fallback
  EXPECT_EQ(cfe.ide.modelo, 0);
  EXPECT_EQ(cfe.Emit.xNome, "Loja");
  EXPECT_EQ(cfe.Emit.indRatISSQN, irNao);
  EXPECT_EQ(cfe.Det.Count(), 2);
  EXPECT_EQ(cfe.Pagto.Count(), 2);
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Currency::FromDouble(0.07));
}

// Turning every double quote into an apostrophe must still let Id, versao and nItem be read, so
// attribute values are accepted between either quote character.
TEST(TCFeR, ApostrophesAsQuotes) {
  TCFe cfe;
  std::string xml = coupon();
  for (char& c : xml)
    if (c == '"') c = '\'';
  read(cfe, xml);
  EXPECT_EQ(cfe.infCFe.versao, Currency::FromDouble(0.07));
  ASSERT_EQ(cfe.Det.Count(), 1);
  EXPECT_EQ(cfe.Det[0].nItem, 1);
  EXPECT_EQ(cfe.Det[0].Prod.xProd, "Um");
}

// Field names ignore case, so <VPROD> fills vProd. "1,234.50" reads the comma as a thousands
// separator, giving 1234.5, and "abc" gives zero rather than an error. Renaming <prod> to <Prod>
// hides the whole group: the item still exists from its det, but xProd stays empty.
TEST(TCFeR, FieldNamesIgnoreCaseGroupNamesDoNot) {
  TCFe cfe;
  read(cfe, coupon("<VPROD>3.00</VPROD><vDesc>1,234.50</vDesc><vOutro>abc</vOutro>"));
  EXPECT_EQ(cfe.Det[0].Prod.vProd, Currency(3));
  EXPECT_EQ(cfe.Det[0].Prod.vDesc, Currency::FromDouble(1234.5));
  EXPECT_EQ(cfe.Det[0].Prod.vOutro, Currency());
  std::string xml = coupon();
  xml.replace(xml.find("<prod>"), 6, "<Prod>");
  xml.replace(xml.find("</prod>"), 7, "</Prod>");
  read(cfe, xml);
  ASSERT_EQ(cfe.Det.Count(), 1);
  EXPECT_EQ(cfe.Det[0].Prod.xProd, "");
}

// Each text goes into vDesc, a Currency, and both sides pass through FromDouble, so the comparison
// is made after Currency's four-place rounding. The cases show that either a comma or a dot can be
// the decimal mark, and that unreadable, empty or overflowing text gives 0.
TEST(TCFeR, Numbers) {
  struct Case {
    const char* content;
    double value;
  } decimals[] = {{"1,234.50", 1234.5}, {"1.234,50", 1234.5}, {"12,5", 12.5},
                  {" 7.25 ", 7.25},     {"abc", 0},           {"", 0},
                  {"1.04505", 1.0451},  {"1e999", 0},  // 1.04505 is held above the half
                  // Plain amounts of up to fifteen digits and four places are read
                  // exactly, longer ones as the double they spell.
                  {"-0.01", -0.01},     {"12345678901.2345", 12345678901.2345},
                  {"5.", 5},            {"0.00015", 0.00015},
                  {"1234567890123.456", 1234567890123.456},
                  {"99999999999999999999", 1e20}};
  // A fresh document per case means a case that reads zero cannot pass by inheriting an earlier
  // value.
  for (const Case& c : decimals) {
    TCFe cfe;
    read(cfe, coupon(std::string("<vDesc>") + c.content + "</vDesc>"));
    EXPECT_EQ(cfe.Det[0].Prod.vDesc, Currency::FromDouble(c.value)) << c.content;
  }
  // Unit prices are doubles: the plain ones, read without the general parser, must
  // come out as the very double it gives.
  for (const char* content :
       {"2.50", "0.1", "0.3", "-0.07", "3.14159265358979", "1.7976", "999999999999999",
        "99999999.9999999", "0.000000000000001", "9007199254740993", "5.", "1,5", "", "x"}) {
    // The reference is base::StrToFloatDef with default 0, so whatever it returns for "1,5", "" or
    // "x" is also what the reader must return.
    TCFe cfe;
    std::string xml = coupon();
    // The offset 8 skips the tag "<vUnCom>", and the 4 characters replaced are "2.50".
    xml.replace(xml.find("<vUnCom>2.50") + 8, 4, content);
    read(cfe, xml);
    EXPECT_EQ(cfe.Det[0].Prod.vUnCom, base::StrToFloatDef(content, 0)) << content;
  }
  TCFe cfe;
  std::string xml = coupon();
  // 13 is the length of "<cUF>35</cUF>". The inner blank in "3 5" is dropped, giving 35. The minus
  // sign of "-12" is dropped, giving 12. An eleven-digit cDV is clamped to the int maximum.
  xml.replace(xml.find("<cUF>35</cUF>"), 13, "<cUF>3 5</cUF><nCFe>-12</nCFe><cDV>99999999999</cDV>");
  read(cfe, xml);
  EXPECT_EQ(cfe.ide.cUF, 35);
  EXPECT_EQ(cfe.ide.nCFe, 12);
  EXPECT_EQ(cfe.ide.cDV, 2147483647);  // saturates
}

// Each case replaces "<xProd>Um</xProd>", which is 17 characters long. Entities are undone in a
// single pass. A named entity the reader does not know, such as &apos;, stays as text, and so does
// a decimal reference such as &#65;. An invalid hex reference keeps only its letters, and a CDATA
// section with no end keeps the rest as literal text.
TEST(TCFeR, EscapingUndone) {
  struct Case {
    const char* content;
    const char* text;
  } cases[] = {{"A &amp; B", "A & B"},
               {"<![CDATA[A & B]]>", "A & B"},
               // Undone once: escaped entities and references read as text.
               {"&amp;lt;x&amp;gt;", "&lt;x&gt;"},
               {"&amp;#x41;", "&#x41;"},
               {"&quot;q&quot; &#39;a&#39;", "\"q\" 'a'"},
               {"P&#xE7;o", "Pço"},
               {"&#x4142;", "AB"},
               {"&#xZZ;", "ZZ"},
               {"&apos; &#65;", "&apos; &#65;"},
               {"<![CDATA[&amp;]]>", "&amp;"},
               // Entities beside a CDATA section are undone; its own text is not.
               {"a <![CDATA[<b> &lt;]]> &amp; c&gt;", "a <b> &lt; & c>"},
               {"<![CDATA[x &amp;", "x &amp;"}};
  // A fresh document per case keeps a case that fails to read from passing on the previous case's
  // xProd.
  for (const Case& c : cases) {
    TCFe cfe;
    std::string xml = coupon();
    xml.replace(xml.find("<xProd>Um</xProd>"), 17, std::string("<xProd>") + c.content + "</xProd>");
    read(cfe, xml);
    EXPECT_EQ(cfe.Det[0].Prod.xProd, c.text) << c.content;
  }
}

// With no <total> tag no item is read, although the det group is still in the text: items are
// searched only in the text before the total group.
TEST(TCFeR, ItemsOnlyBeforeATotal) {
  TCFe cfe;
  std::string xml = coupon();
  xml.replace(xml.find("<total>"), 7, "<totais>");
  read(cfe, xml);
  EXPECT_EQ(cfe.Det.Count(), 0);
}

// 40 is the length of both the dEmi and hEmi elements together, so each bad field replaces both
// and leaves the other one absent. The bad forms are the dashed form, month 13, seven digits, a
// colon time and hour 25.
TEST(TCFeR, DatesAndItemNumbersAreTheOnlyErrors) {
  const char* bad[] = {"<dEmi>2017-04-27</dEmi>", "<dEmi>20171327</dEmi>", "<dEmi>2017042</dEmi>",
                       "<hEmi>16:01:02</hEmi>", "<hEmi>250102</hEmi>"};
  for (const char* field : bad) {
    TCFe cfe;
    std::string xml = coupon();
    xml.replace(xml.find("<dEmi>20170427</dEmi><hEmi>160102</hEmi>"), 40, field);
    EXPECT_THROW(read(cfe, xml), base::EConvertError) << field;
  }
  TCFe cfe;
  std::string xml = coupon();
  xml.replace(xml.find("<dEmi>20170427</dEmi>"), 21, "<dEmi></dEmi>");
  read(cfe, xml);
  // An empty dEmi reads as 0 without raising; only malformed content raises.
  EXPECT_EQ(cfe.ide.dEmi(), 0);
  xml = coupon();
  xml.replace(xml.find("nItem=\"1\""), 9, "nItem=\"um\"");
  // nItem is converted strictly: "um" raises, unlike the numeric fields, which fall back to zero.
  EXPECT_THROW(read(cfe, xml), base::EConvertError);
  // Text with no groups, including empty text, reads without raising, because every missing group
  // is skipped.
  EXPECT_NO_THROW(read(cfe, "not xml at all"));
  EXPECT_NO_THROW(read(cfe, ""));
}

// In layout 0.07, obsFisco inside infAdic fills both InfAdic.obsFisco and the document's own
// obsFisco, with the xCampo attribute read and its entity undone.
TEST(TCFeR, ObservationsByVersion) {
  const std::string obs = "<obsFisco xCampo=\"campo\"><xTexto>texto &amp; mais</xTexto></obsFisco>";
  TCFe cfe;
  read(cfe, coupon("", "<infAdic><infCpl>Obrigado</infCpl>" + obs + "</infAdic>"));
  EXPECT_EQ(cfe.InfAdic.infCpl, "Obrigado");
  ASSERT_EQ(cfe.InfAdic.obsFisco.Count(), 1);
  EXPECT_EQ(cfe.InfAdic.obsFisco[0].xCampo, "campo");
  EXPECT_EQ(cfe.InfAdic.obsFisco[0].xTexto, "texto & mais");
  ASSERT_EQ(cfe.obsFisco.Count(), 1);
  EXPECT_EQ(cfe.obsFisco[0].xTexto, "texto & mais");

  // In 0.08, obsFisco follows infAdic and fills only the document list, and CEST is read. The same
  // document is reused, so the counts 0 and 2 also show that this device coupon cleared what the
  // first read left.
  std::string v8 = coupon("<CEST>0100100</CEST>", "<infAdic><infCpl>x</infCpl></infAdic>" + obs + obs);
  v8.replace(v8.find("versao=\"0.07\""), 13, "versao=\"0.08\"");
  read(cfe, v8);
  EXPECT_EQ(cfe.InfAdic.obsFisco.Count(), 0);
  EXPECT_EQ(cfe.obsFisco.Count(), 2);
  EXPECT_EQ(cfe.Det[0].Prod.CEST, "0100100");
}

// indRegra "T" sets EhCombustivel. CST 91 maps to cstICMSOutraUF and the four-digit CSOSN "0102"
// to csosn102. ISSQN cNatOp "01" reads as 1 and indIncFisc "01" as iiSim. cMP 14 comes out as
// mpDinheiro. Repeated obsFiscoDet groups are collected in order, each with its attribute.
TEST(TCFeR, CodesAndTheirFallbacks) {
  TCFe cfe;
  std::string xml = coupon("<indRegra>T</indRegra><obsFiscoDet xCampoDet=\"Cod\"><xTextoDet>t1"
                           "</xTextoDet></obsFiscoDet><obsFiscoDet xCampoDet=\"Cod2\"><xTextoDet>t2"
                           "</xTextoDet></obsFiscoDet>");
  xml.replace(xml.find("<CST>00</CST>"), 13, "<CST>91</CST><CSOSN>0102</CSOSN>");
  xml.replace(xml.find("</imposto>"), 10,
              "<PIS><PISOutr><CST>99</CST><qBCProd>1.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
              "</PISOutr></PIS><ISSQN><cNatOp>01</cNatOp><indIncFisc>01</indIncFisc></ISSQN></imposto>");
  xml.replace(xml.find("<cMP>03</cMP>"), 13, "<cMP>14</cMP>");
  read(cfe, xml);
  const TDetCollectionItem& item = cfe.Det[0];
  EXPECT_TRUE(item.Prod.EhCombustivel);
  EXPECT_EQ(item.Imposto.ICMS.CST, cstICMSOutraUF);
  EXPECT_EQ(item.Imposto.ICMS.CSOSN, csosn102);
  EXPECT_EQ(item.Imposto.PIS.CST, pis99);
  EXPECT_EQ(item.Imposto.PIS.vAliqProd, Currency::FromDouble(0.5));
  EXPECT_EQ(item.Imposto.ISSQN.cNatOp, 1);
  EXPECT_EQ(item.Imposto.ISSQN.indIncFisc, iiSim);
  EXPECT_EQ(cfe.Pagto[0].cMP, mpDinheiro);
  ASSERT_EQ(item.Prod.obsFiscoDet.Count(), 2);
  EXPECT_EQ(item.Prod.obsFiscoDet[1].xCampoDet, "Cod2");
  EXPECT_EQ(item.Prod.obsFiscoDet[1].xTextoDet, "t2");
}

// UTF-8 and single-byte input both yield the UTF-8 name, whether or not a declaration is present
// and even when the declaration names UTF-8 over single-byte content. XMLOriginal keeps the given
// bytes unconverted.
TEST(TCFeR, TextEncodings) {
  struct Case {
    std::string xml;
    const char* name;
  } cases[] = {
      {"<CFe><emit><xNome>PE\xC3\x87" "AS</xNome></emit></CFe>", "PEÇAS"},  // UTF-8, no declaration
      {"<CFe><emit><xNome>PE\xC7" "AS</xNome></emit></CFe>", "PEÇAS"},      // Windows-1252
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><emit><xNome>PE\xC3\x87" "AS</xNome></emit></CFe>",
       "PEÇAS"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><emit><xNome>PE\xC7" "AS</xNome></emit></CFe>",
       "PEÇAS"},
  };
  for (const Case& c : cases) {
    TCFe cfe;
    read(cfe, c.xml);
    EXPECT_EQ(cfe.Emit.xNome, c.name) << c.xml;
    EXPECT_EQ(cfe.XMLOriginal(), c.xml);
  }
}

// rExtrai returns the whole element with its tags, and its fourth argument picks the nth
// occurrence. Later field and attribute reads search only inside the last group extracted, which
// is why "c" gives "tres" after the second b and "um" after the first.
TEST(TXmlScanner, ScannerPrimitives) {
  TXmlScanner leitor;
  leitor.SetArquivo("<a><b x='1' y=\"2\"><c>um</c><C>dois</C></b><b><c>tres</c></b>"
                    "<d k=\"v\"><e>sem fim</a>");
  EXPECT_EQ(leitor.rExtrai(1, "a"), leitor.Arquivo().substr(0, leitor.Arquivo().size() - 4 + 4));
  EXPECT_EQ(leitor.rExtrai(2, "b", "", 2), "<b><c>tres</c></b>");
  EXPECT_EQ(leitor.rCampoStr("c"), "tres");
  EXPECT_EQ(leitor.rExtrai(2, "b"), "<b x='1' y=\"2\"><c>um</c><C>dois</C></b>");
  EXPECT_EQ(leitor.rCampoStr("C"), "um");  // first occurrence, any case
  EXPECT_EQ(leitor.rAtributo("x"), "1");
  EXPECT_EQ(leitor.rAtributo("y"), "2");
  EXPECT_EQ(leitor.rAtributo("z"), "");
  // Asking for an occurrence past the last one returns "" and also empties Grupo.
  EXPECT_EQ(leitor.rExtrai(2, "b", "", 3), "");
  EXPECT_EQ(leitor.Grupo(), "");
  EXPECT_EQ(leitor.rExtrai(2, "B"), "");  // group names compare exactly
  // The third argument names the end tag when the start text carries attributes. An element with
  // no end tag counts as not found.
  leitor.rExtrai(2, "d k=\"v\"", "d");
  EXPECT_EQ(leitor.Grupo(), "");  // no end tag: not found
  // Typed reads are stricter than rCampoStr: tcDe1 and tcBoolStr raise EConvertError here instead
  // of returning an empty value.
  EXPECT_THROW(leitor.rCampo(tcDe1, "c"), base::EConvertError);
  EXPECT_THROW(leitor.rCampo(tcBoolStr, "c"), base::EConvertError);
  leitor.SetArquivo("<g><v a=\"1\">7,5</v><w>x</w></g>");
  leitor.rExtrai(1, "g");
  // A start tag with attributes still matches the field name, and "7,5" read as tcDe2 gives 7.5.
  EXPECT_EQ(std::get<double>(leitor.rCampo(tcDe2, "v")), 7.5);  // start tag with attributes
  EXPECT_EQ(std::get<std::string>(leitor.rCampo(tcStr, "w")), "x");
}

// tcDat accepts yyyy-mm-dd, dd/mm/yyyy and dd-mm-yyyy, and tcDatBol accepts yyyy/mm/dd. tcHor
// needs a two-digit hour, with optional seconds and milliseconds. tcDatHor accepts a T or a blank
// between date and time, ignores a zone suffix and allows a date alone. tcDatHorCFe needs exactly
// fourteen digits.
TEST(TXmlScanner, DateAndTimeKinds) {
  const base::TDateTime dia = base::EncodeDate(2024, 12, 28);
  const base::TDateTime hora = base::EncodeTime(8, 32, 57);
  struct Case {
    TTipoCampo tipo;
    const char* content;
    base::TDateTime value;  // ignored when the content raises
    bool raises;
  } cases[] = {
      {tcDat, "2024-12-28", dia, false},
      {tcDat, "28/12/2024", dia, false},
      {tcDatVcto, "28/12/2024", dia, false},
      {tcDatBol, "2024/12/28", dia, false},
      {tcDat, "28-12-2024", dia, false},
      {tcDat, "", 0, false},
      {tcDat, "2024-02-30", 0, true},   // no such day
      {tcDat, "2024-12/28", 0, true},   // mixed separators
      {tcDat, "2024-12-28x", 0, true},  // something after the date
      {tcDat, "20241228", 0, true},     // the coupon's own form is another kind
      {tcHor, "08:32:57", hora, false},
      {tcHor, "08:32", base::EncodeTime(8, 32, 0), false},
      {tcHor, "08:32:57.250", base::EncodeTime(8, 32, 57, 250), false},
      {tcHor, "8:32", 0, true},
      {tcHor, "24:00:00", 0, true},
      {tcHor, "083257", 0, true},
      {tcDatHor, "2024-12-28T08:32:57", dia + hora, false},
      {tcDatHor, "2024-12-28T08:32:57-03:00", dia + hora, false},
      {tcDatHor, "2024-12-28T08:32:57Z", dia + hora, false},
      {tcDatHor, "28/12/2024 08:32:57", dia + hora, false},
      {tcDatHor, "2024-12-28", dia, false},
      {tcDatHor, "2024-12-28T", 0, true},
      {tcDatHorCFe, "20241228083257", dia + hora, false},
      {tcDatHorCFe, "2024122808325", 0, true},
  };
  // One scanner serves every case: SetArquivo replaces the text and rExtrai picks the group again,
  // so no case reads the previous case's data.
  TXmlScanner leitor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    leitor.SetArquivo(std::string("<g><d>") + c.content + "</d></g>");
    leitor.rExtrai(1, "g");
    if (c.raises) {
      EXPECT_THROW(leitor.rCampo(c.tipo, "d"), base::EConvertError);
    } else {
      EXPECT_DOUBLE_EQ(std::get<double>(leitor.rCampo(c.tipo, "d")), c.value);
    }
  }
}

}  // namespace
}  // namespace tarvik::cfe
