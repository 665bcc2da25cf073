// EnviarDadosVenda through the loaded library: computed values, rejections, bad input.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "emulator_fixture.h"

namespace satemu::test {
namespace {

// One sale's answer split into fields, with the coupon XML decoded from field 6 when the answer
// has the 12 fields of an issue.
struct Issued {
  std::vector<std::string> fields;
  std::string xml;
};

Issued Issue(Emulator& emulator, const SaleInput& sale, int session = 1) {
  Issued issued;
  issued.fields = Fields(emulator.EnviarDadosVenda(session, sale.xml()));
  // Every caller expects the sale to be issued; the fields are printed on failure to show what
  // came back instead.
  EXPECT_EQ(issued.fields.at(1), "06000") << ::testing::PrintToString(issued.fields);
  // A shorter answer leaves xml empty, so later lookups give "<absent>".
  if (issued.fields.size() == 12) issued.xml = DecodeBase64(issued.fields[6]);
  return issued;
}

TEST(Sale, ComputesItemValuesTotalsAndChange) {
  Emulator emulator;
  SaleInput sale;
  sale.items = {Item("2.0000", "3.50", "", "7.00"),
                Item("1.3330", "3.00", "", "4.00"),       // 3.999 rounds to 4.00
                Item("1.3330", "3.00", "", "3.99", "T"),  // truncated to 3.99
                Item("1.0000", "13.75", "<vDesc>0.50</vDesc><vOutro>0.25</vOutro>", "13.75")};
  sale.payments = {"<cMP>01</cMP><vMP>20.00</vMP>", "<cMP>03</cMP><vMP>10.00</vMP>"};
  Issued issued = Issue(emulator, sale);
  // vProd is qCom × vUnCom per item, then the sum 7.00 + 4.00 + 3.99 + 13.75 = 28.74 in the
  // totals.
  EXPECT_EQ(AllElementTexts(issued.xml, "vProd"),
            (std::vector<std::string>{"7.00", "4.00", "3.99", "13.75", "28.74"}));
  // vItem is vProd less vDesc plus vOutro: 13.75 − 0.50 + 0.25 = 13.50 for the last item.
  EXPECT_EQ(AllElementTexts(issued.xml, "vItem"),
            (std::vector<std::string>{"7.00", "4.00", "3.99", "13.50"}));
  // ICMS 18% of vItem; COFINS 7.6% of 13.75 is 1.045, a tie that goes to 1.04.
  EXPECT_EQ(AllElementTexts(issued.xml, "vICMS"),
            (std::vector<std::string>{"1.26", "0.72", "0.72", "2.43", "5.13"}));
  // COFINS is 7.6% of each item's base: 7.00 gives 0.532 → 0.53, 4.00 gives 0.304 → 0.30 and 3.99
  // gives 0.30324 → 0.30.
  EXPECT_EQ(AllElementTexts(issued.xml, "vCOFINS"),
            (std::vector<std::string>{"0.53", "0.30", "0.30", "1.04", "2.17"}));
  // vCFe is 28.74 − 0.50 + 0.25 = 28.49, and payments of 30.00 leave 1.51 change.
  EXPECT_EQ(ElementText(issued.xml, "vCFe"), "28.49");
  EXPECT_EQ(ElementText(issued.xml, "vTroco"), "1.51");
  // Searching from ICMSTot reads the sale totals rather than the first item element of the same
  // name.
  EXPECT_EQ(ElementText(issued.xml.substr(issued.xml.find("<ICMSTot>")), "vDesc"), "0.50");
  EXPECT_EQ(ElementText(issued.xml.substr(issued.xml.find("<ICMSTot>")), "vOutro"), "0.25");
  // Field 9 repeats vCFe as text.
  EXPECT_EQ(issued.fields[9], "28.49");
  // Field 8 is "CFe" and the 44-digit key: offset 9 skips Id="CFe and the key's first two digits,
  // which must equal cUF, and the next 42 characters complete it.
  EXPECT_EQ(issued.fields[8], "CFe" + ElementText(issued.xml, "cUF") +
                                  issued.xml.substr(issued.xml.find("Id=\"CFe") + 9, 42));
}

TEST(Sale, ApportionsTheSubtotalDiscountAndAddition) {
  struct Case {
    const char* name;
    std::string total;
    std::vector<std::string> items;
    const char* element;
    std::vector<std::string> shares, values;
    const char* vCFe;
  } cases[] = {
      {"discount in thirds",
       "<DescAcrEntr><vDescSubtot>1.00</vDescSubtot></DescAcrEntr>",
       {Item("1.0000", "10.00"), Item("1.0000", "10.00"), Item("1.0000", "10.00")},
       "vRatDesc",
       {"0.34", "0.33", "0.33"},
       {"9.66", "9.67", "9.67"},
       "29.00"},
      {"net of the item discount",
       "<DescAcrEntr><vDescSubtot>3.00</vDescSubtot></DescAcrEntr>",
       {Item("1.0000", "10.00", "<vDesc>5.00</vDesc>"), Item("1.0000", "10.00")},
       "vRatDesc",
       {"1.00", "2.00"},
       {"4.00", "8.00"},
       "12.00"},
      {"addition, leftover to the largest",
       "<DescAcrEntr><vAcresSubtot>0.10</vAcresSubtot></DescAcrEntr>",
       {Item("1.0000", "1.00"), Item("1.0000", "2.00"), Item("1.0000", "4.00")},
       "vRatAcr",
       {"0.01", "0.03", "0.06"},
       {"1.01", "2.03", "4.06"},
       "7.10"},
  };
  // Worked numbers: 1.00 over three 10.00 items is 0.3333 each, 0.34 to the first; 3.00 over net
  // values 5.00 and 10.00 is 1.00 and 2.00; 0.10 over 1, 2 and 4 is 0.0143, 0.0286 and 0.0571,
  // rounded to 0.01, 0.03 and 0.06.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Emulator per case, so each sale is the first on its device.
    Emulator emulator;
    SaleInput sale;
    sale.items = c.items;
    sale.total = c.total;
    Issued issued = Issue(emulator, sale);
    EXPECT_EQ(AllElementTexts(issued.xml, c.element), c.shares);
    EXPECT_EQ(AllElementTexts(issued.xml, "vItem"), c.values);
    EXPECT_EQ(ElementText(issued.xml, "vCFe"), c.vCFe);
  }
}

TEST(Sale, ServiceItemsShareTheDiscountOnlyWhenAskedTo) {
  // A service item taxed by ISSQN instead of ICMS, with PIS not taxed and COFINS charged per
  // quantity, 1.0000 × 0.1000 = 0.10.
  const std::string service =
      "<prod><cProd>S1</cProd><xProd>SERVICO</xProd><CFOP>5933</CFOP><uCom>UN</uCom>"
      "<qCom>1.0000</qCom><vUnCom>20.00</vUnCom><indRegra>A</indRegra></prod><imposto>"
      "<ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>005.00</vAliq><cNatOp>01</cNatOp>"
      "<indIncFisc>2</indIncFisc></ISSQN><PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS>"
      "<COFINSOutr><CST>99</CST><qBCProd>1.0000</qBCProd><vAliqProd>0.1000</vAliqProd>"
      "</COFINSOutr></COFINS></imposto>";
  struct Case {
    const char* indRatISSQN;
    std::vector<std::string> shares;
    const char* service_vBC;
    const char* vISSQN;
  } cases[] = {
      {"S", {"0.26", "0.74"}, "19.26", "0.96"},  // 1.00 over 6.90 and 20.00
      {"N", {"1.00"}, "20.00", "1.00"},          // the service item keeps its value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indRatISSQN);
    Emulator emulator;
    SaleInput sale;
    // indRatISSQN in the emitter decides whether the service item shares the subtotal discount; an
    // IM is added beside it.
    sale.emit = std::string("<CNPJ>11222333000181</CNPJ><IE>110042490114</IE><IM>12345</IM>"
                            "<indRatISSQN>") + c.indRatISSQN + "</indRatISSQN>";
    // The goods item is 2 × 3.50 − 0.10 = 6.90 and the service item 20.00, so vCFe is 6.90 + 20.00
    // − 1.00 = 25.90 in both cases.
    sale.items = {Item("2.0000", "3.50", "<vDesc>0.10</vDesc>", "6.90"), service};
    sale.total = "<DescAcrEntr><vDescSubtot>1.00</vDescSubtot></DescAcrEntr>";
    Issued issued = Issue(emulator, sale);
    // With S, 1.00 splits over 26.90 as 0.2565 → 0.26 and 0.7435 → 0.74, the service base becomes
    // 20.00 − 0.74 = 19.26 and ISS at 5% is 0.963 → 0.96; with N the goods item takes the whole
    // 1.00 and ISS is 5% of 20.00.
    EXPECT_EQ(AllElementTexts(issued.xml, "vRatDesc"), c.shares);
    // The ISSQN totals block is cut out so vBC, vPIS and vCOFINS are read there and not from an
    // item.
    std::string totals = issued.xml.substr(issued.xml.find("<ISSQNtot>"));
    EXPECT_EQ(ElementText(totals, "vBC"), c.service_vBC);
    EXPECT_EQ(ElementText(totals, "vISS"), c.vISSQN);
    EXPECT_EQ(ElementText(totals, "vPIS"), "0.00");
    EXPECT_EQ(ElementText(totals, "vCOFINS"), "0.10");  // 1.0000 x 0.1000
    EXPECT_EQ(ElementText(issued.xml, "vCFe"), "25.90");
  }
}

TEST(Sale, WritesZeroItemDiscountsAndIssuesConsecutiveNumbers) {
  Emulator emulator;
  SaleInput sale;
  // The item has no vDesc or vOutro, yet the issued XML must carry both as 0.00.
  sale.items = {Item("1.0000", "5.00")};
  sale.dest = "<CPF>52998224725</CPF><xNome>FULANO</xNome>";
  // Two sales in a row on one device, sessions 10 and 11, must get consecutive numbers.
  Issued first = Issue(emulator, sale, 10);
  Issued second = Issue(emulator, sale, 11);
  EXPECT_EQ(ElementText(first.xml, "vDesc"), "0.00");
  EXPECT_EQ(ElementText(first.xml, "vOutro"), "0.00");
  EXPECT_EQ(ElementText(first.xml, "nCFe"), "000001");
  EXPECT_EQ(ElementText(second.xml, "nCFe"), "000002");
  // Field 10 carries the consumer's CPF and field 0 the session padded to six digits.
  EXPECT_EQ(first.fields[10], "52998224725");
  EXPECT_EQ(first.fields[0], "000010");
}

TEST(Sale, AlertsComeBackWithTheIssue) {
  struct Case {
    const char* name;
    std::function<void(SaleInput&)> change;
    const char* alert;
  } cases[] = {
      {"older layout", [](SaleInput& s) { s.versao = "0.07"; }, "1005"},
      {"blank consumer name",
       [](SaleInput& s) { s.dest = "<CPF>52998224725</CPF><xNome>  </xNome>"; }, "1234"},
      {"none", [](SaleInput&) {}, "0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Emulator emulator;
    SaleInput sale;
    sale.items = {Item("1.0000", "5.00")};
    c.change(sale);
    Issued issued = Issue(emulator, sale);
    // Field 2 holds the alert code of an issued sale, 0000 when there is none.
    EXPECT_EQ(issued.fields.at(2), c.alert);
  }
}

TEST(Sale, RejectsWithTheValidationCodeAndItsMessage) {
  const std::string icms00 = "<ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00>";
  // Replaces only the first occurrence and leaves the text unchanged when `from` is absent, so
  // each `from` must match the base item's text exactly.
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // Builds a change that edits item 0 only, applied after the base item is set and before the XML
  // is built.
  auto item_with = [&](const std::string& from, const std::string& to) {
    return [=](SaleInput& s) { s.items[0] = replace(s.items[0], from, to); };
  };
  struct Case {
    const char* name;
    std::function<void(SaleInput&)> change;
    const char* code;
  } cases[] = {
      {"layout version", [](SaleInput& s) { s.versao = "0.06"; }, "1004"},
      {"software house CNPJ digits", [](SaleInput& s) { s.ide_cnpj = "12345678000196"; }, "1224"},
      {"emitter CNPJ digits",
       [&](SaleInput& s) { s.emit = replace(s.emit, "11222333000181", "11222333000182"); }, "1207"},
      {"emitter not authorised",
       [&](SaleInput& s) { s.emit = replace(s.emit, "11222333000181", "60892858000130"); }, "1203"},
      {"IE digits", [&](SaleInput& s) { s.emit = replace(s.emit, "110042490114", "110042490115"); },
       "1209"},
      {"IE of another emitter",
       [&](SaleInput& s) { s.emit = replace(s.emit, "110042490114", "103583675116"); }, "1230"},
      {"IE missing", [&](SaleInput& s) { s.emit = replace(s.emit, "<IE>110042490114</IE>", ""); },
       "1229"},
      {"consumer CPF", [](SaleInput& s) { s.dest = "<CPF>52998224724</CPF>"; }, "1237"},
      {"consumer CNPJ", [](SaleInput& s) { s.dest = "<CNPJ>60892858000131</CNPJ>"; }, "1235"},
      {"items out of sequence",
       [](SaleInput& s) {
         // Three copies of the base item; their numbering is changed in the built XML below.
         s.items.push_back(s.items[0]);
         s.items.push_back(s.items[0]);
         s.items[1] = s.items[0];
       },
       nullptr},
      {"blank product code", item_with("<cProd>P1</cProd>", "<cProd> </cProd>"), "1459"},
      {"GTIN digit", item_with("<xProd>", "<cEAN>7891000315508</cEAN><xProd>"), "1460"},
      {"CFOP of an entry", item_with("<CFOP>5102</CFOP>", "<CFOP>1102</CFOP>"), "1462"},
      {"zero quantity", item_with("<qCom>1.0000</qCom>", "<qCom>0.0000</qCom>"), "1464"},
      {"rounding rule", item_with("<indRegra>A</indRegra>", "<indRegra>X</indRegra>"), "1467"},
      {"item discount above its value", item_with("</indRegra>", "</indRegra><vDesc>9.00</vDesc>"),
       "1468"},
      {"ICMS00 with CST 40", item_with("<CST>00</CST>", "<CST>40</CST>"), "1472"},
      {"ICMS40 with CST 00", item_with(icms00, "<ICMS40><Orig>0</Orig><CST>00</CST></ICMS40>"),
       "1475"},
      {"SN102 with CSOSN 101",
       item_with(icms00, "<ICMSSN102><Orig>0</Orig><CSOSN>101</CSOSN></ICMSSN102>"), "1476"},
      {"SN900 with CSOSN 102",
       item_with(icms00,
                 "<ICMSSN900><Orig>0</Orig><CSOSN>102</CSOSN><pICMS>1.00</pICMS></ICMSSN900>"),
       "1477"},
      {"origin", item_with("<Orig>0</Orig>", "<Orig>9</Orig>"), "1471"},
      {"PIS CST", item_with("<PISAliq><CST>01</CST>", "<PISAliq><CST>49</CST>"), "1478"},
      {"PISSN CST",
       item_with("<PISAliq><CST>01</CST><vBC>5.00</vBC><pPIS>0.0165</pPIS></PISAliq>",
                 "<PISSN><CST>01</CST></PISSN>"),
       "1487"},
      {"COFINS CST", item_with("<COFINSAliq><CST>01</CST>", "<COFINSAliq><CST>03</CST>"), "1490"},
      {"COFINSNT CST",
       item_with("<COFINSAliq><CST>01</CST><vBC>5.00</vBC><pCOFINS>0.0760</pCOFINS></COFINSAliq>",
                 "<COFINSNT><CST>49</CST></COFINSNT>"),
       "1498"},
      {"negative subtotal discount",
       [](SaleInput& s) {
         s.total = "<DescAcrEntr><vDescSubtot>-1.00</vDescSubtot></DescAcrEntr>";
       },
       "1073"},
      {"discount above the sale",
       [](SaleInput& s) { s.total = "<DescAcrEntr><vDescSubtot>6.00</vDescSubtot></DescAcrEntr>"; },
       "1220"},
      {"service deduction above the item",
       [&](SaleInput& s) {
         // An IM is added to the emitter and ICMS replaced by ISSQN with a deduction of 6.00
         // against the item's 5.00, expected to give 1998.
         s.emit = replace(s.emit, "</IE>", "</IE><IM>123</IM>");
         s.items[0] = replace(s.items[0], "<ICMS>" + icms00 + "</ICMS>",
                              "<ISSQN><vDeducISSQN>6.00</vDeducISSQN><vAliq>002.00</vAliq>"
                              "<cNatOp>01</cNatOp><indIncFisc>1</indIncFisc></ISSQN>");
       },
       "1998"},
      {"payment code", [](SaleInput& s) { s.payments = {"<cMP>14</cMP><vMP>5.00</vMP>"}; }, "1527"},
      {"payment value", [](SaleInput& s) { s.payments = {"<cMP>01</cMP><vMP>0.00</vMP>"}; },
       "1528"},
      {"payments short", [](SaleInput& s) { s.payments = {"<cMP>01</cMP><vMP>4.99</vMP>"}; },
       "1408"},
      {"eleven payments",
       [](SaleInput& s) { s.payments.assign(11, "<cMP>01</cMP><vMP>1.00</vMP>"); }, "1999"},
      {"501 items", [](SaleInput& s) { s.items.assign(501, s.items[0]); }, "1999"},
      {"above the maximum",
       [](SaleInput& s) {
         // A unit price of 10000.01 takes the sale above the maximum; the payment is raised to
         // 20000.00 so the sale still pays for itself.
         s.items[0] = Item("1.0000", "10000.01", "", "5.00");
         s.payments = {"<cMP>01</cMP><vMP>20000.00</vMP>"};
       },
       "1409"},
  };
  // The cases share one Emulator and session 7; each is expected to be refused, so nothing is
  // issued between them.
  Emulator emulator;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaleInput sale;
    // The base sale is one 5.00 item with PIS and COFINS on 5.00, the text the edits search for,
    // paid with 1000.00: the 4.99 payment and the 6.00 discount are measured against that 5.00.
    sale.items = {Item("1.0000", "5.00", "", "5.00")};
    c.change(sale);
    std::string xml = sale.xml();
    // nullptr marks the out-of-sequence case: the 9 characters nItem="2" become nItem="3", giving
    // 1, 3, 3, and the expected code is 1019.
    if (!c.code) {  // items numbered 1, 3, 3
      size_t second = xml.find("nItem=\"2\"");
      xml.replace(second, 9, "nItem=\"3\"");
    }
    std::vector<std::string> fields = Fields(emulator.EnviarDadosVenda(7, xml));
    // A rejection has 6 fields, with the validation code in field 2 and a message containing
    // Rejeição in field 3.
    ASSERT_EQ(fields.size(), 6u) << ::testing::PrintToString(fields);
    EXPECT_EQ(fields[1], "06010");
    EXPECT_EQ(fields[2], c.code ? c.code : "1019");
    EXPECT_NE(fields[3].find("Rejeição"), std::string::npos) << fields[3];
  }
}

TEST(Sale, AcceptsTheLargestSaleTheLayoutAllows) {
  Emulator emulator;
  SaleInput sale;
  // 500 items and 10 payments, one under the 501 items and 11 payments refused above; 10 × 50.00
  // pays exactly 500.00.
  sale.items.assign(500, Item("1.0000", "1.00", "", "1.00"));
  sale.payments.assign(10, "<cMP>01</cMP><vMP>50.00</vMP>");
  Issued issued = Issue(emulator, sale);
  EXPECT_EQ(ElementText(issued.xml, "vCFe"), "500.00");
  EXPECT_EQ(ElementText(issued.xml, "vTroco"), "0.00");
}

TEST(Sale, LinkAndActivationCodeComeBeforeTheContent) {
  Emulator emulator;
  SaleInput sale;
  sale.items = {Item("1.0000", "5.00")};
  // A wrong activation code is refused with 06001 before the sale's content matters.
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(1, sale.xml(), "errado00")).at(1), "06001");
  SaleInput other = sale;
  other.sign_ac = "OUTRA-ASSINATURA";
  // A signAC that differs from the INI gives 06004.
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(2, other.xml())).at(1), "06004");
  // With AssinaturaAC emptied in the INI even the matching XML gets 06003.
  emulator.Set("Vinculacao", "AssinaturaAC", "");
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(3, sale.xml())).at(1), "06003");
}

TEST(Sale, WrongActivationCodesLockTheDevice) {
  Emulator emulator;
  SaleInput sale;
  sale.items = {Item("1.0000", "5.00")};
  // Three wrong codes in a row reach the first lockout, which LockoutMinutes(3) gives as 2
  // minutes.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(Fields(emulator.EnviarDadosVenda(i, sale.xml(), "errado00")).at(1), "06001");
  }
  // Locked for two minutes: even the right code is refused.
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(4, sale.xml())).at(1), "06009");
  // The lock also shows in the operational status, as 10099.
  EXPECT_EQ(Fields(emulator.ConsultarStatusOperacional(5)).at(1), "10099");
}

TEST(Sale, AnyBadInputGetsAWellFormedRefusal) {
  std::string deep;
  // 5000 nested <a> elements that are never closed.
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  struct Case {
    const char* name;
    std::string dados;
    const char* code;
    const char* validation;
  } cases[] = {
      {"empty", "", "06010", "1999"},
      {"not XML", "venda: 1 x parafuso", "06010", "1999"},
      {"Latin-1 bytes declared UTF-8",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe>\xE7\xE3o</infCFe></CFe>", "06010",
       "1999"},
      {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><CFe><infCFe/></CFe>",
       "06010", "1999"},
      {"DTD with entities",
       "<!DOCTYPE CFe [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><CFe>&b;</CFe>", "06010",
       "1999"},
      {"deeply nested", deep, "06010", "1999"},
      {"another root", "<NFe><infNFe/></NFe>", "06010", "1999"},
      {"empty sale", "<CFe><infCFe versaoDadosEnt=\"0.08\"/></CFe>", "06010", "1999"},
      {"2 MB", "<CFe>" + std::string(2 * 1024 * 1024, 'x') + "</CFe>", "06005", "0000"},
  };
  // Every case is sent as session 3 to the same Emulator and must get a 6-field refusal carrying
  // that session.
  Emulator emulator;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> fields = Fields(emulator.EnviarDadosVenda(3, c.dados));
    ASSERT_EQ(fields.size(), 6u) << ::testing::PrintToString(fields);
    EXPECT_EQ(fields[0], "000003");
    EXPECT_EQ(fields[1], c.code);
    EXPECT_EQ(fields[2], c.validation);
  }
}

TEST(Sale, MangledInputsNeverBreakTheAnswer) {
  Emulator emulator;
  SaleInput sale;
  sale.items = {Item("2.0000", "3.50", "<vDesc>0.10</vDesc>", "6.90"), Item("1.0000", "1.99")};
  sale.dest = "<CPF>52998224725</CPF>";
  sale.total = "<DescAcrEntr><vDescSubtot>0.50</vDescSubtot></DescAcrEntr>";
  const std::string original = sale.xml();
  // A fixed seed makes every run apply the same 300 sets of edits.
  std::mt19937 random(20241228);
  const std::string pieces[] = {"<", ">", "</det>", "-", "9999999999999.99", "&amp;", "\xC3",
                                "\x00", "<det nItem=\"2\">", "", "0", ".", "<ICMS/>"};
  for (int round = 0; round < 300; ++round) {
    std::string mangled = original;
    // Each round makes 1 to 4 edits, cycling with the round number.
    for (int edits = 1 + round % 4; edits > 0; --edits) {
      // Each edit replaces up to 11 characters at a random place with one piece; a length of 0
      // only inserts, and replace stops at the string's end.
      size_t at = random() % mangled.size();
      size_t length = random() % 12;
      mangled.replace(at, length, pieces[random() % std::size(pieces)]);
    }
    std::vector<std::string> fields = Fields(emulator.EnviarDadosVenda(round, mangled));
    ASSERT_GE(fields.size(), 6u) << mangled;
    // A mangled sale must be issued, refused as invalid, or refused with 06004, the answer seen
    // above for a signAC that does not match.
    EXPECT_TRUE(fields[1] == "06000" || fields[1] == "06010" || fields[1] == "06004") << mangled;
    if (fields[1] == "06000") {
      EXPECT_EQ(fields.size(), 12u);
      // An issued answer must have 12 fields and decode to a coupon that contains </CFe>.
      EXPECT_NE(DecodeBase64(fields[6]).find("</CFe>"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace satemu::test
