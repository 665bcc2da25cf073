/*
 * Tests root-element sniffing on literal texts and DanfeNFCe on an authorized fixture note. The
 * protocol and model tests edit copies of the fixture text before reading it, so they depend on
 * the exact element text they replace. Payment descriptions are checked straight through
 * DescricaoPagamento.
 */
#include "receipt/danfe_nfce_nfe.h"

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/text.h"
#include "testutil/paths.h"

namespace tarvik::receipt {
namespace {

using base::Currency;

// The fixture is read again on each call, so one test's edits never reach another test.
std::string Fixture() {
  return testutil::read_file(testutil::fixtures_dir() / "receipt/nfce-autorizada.xml");
}

// The true cases cover a plain root, a BOM, declaration and comment before nfeProc, and a prefixed
// root. The false cases cover another root, names that merely start or end like NFe, leading text,
// an unterminated comment and empty input.
TEST(DanfeNFCeNFe, TellsNotesFromCoupons) {
  const struct {
    const char* xml;
    bool nfe;
  } cases[] = {
      {"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- exportado <CFe> -->\n<nfeProc versao=\"4.00\">",
       true},
      {"<nfe:NFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\">", true},
      {"<NFe>", true},
      {"<?xml version=\"1.0\"?><CFe><infCFe/></CFe>", false},
      {"<NFeX/>", false},
      {"<envCFe>", false},
      {"texto <NFe>", false},
      {"<!-- sem fim", false},
      {"", false},
  };
  // The XML is streamed into the failure message so a failing case shows which text it was.
  for (const auto& c : cases) EXPECT_EQ(EhDocumentoNFe(c.xml), c.nfe) << c.xml;
}

TEST(DanfeNFCeNFe, ReadsWhatTheDanfePrints) {
  const TDanfeNFCe danfe = LerDanfeNFCe(Fixture());
  EXPECT_EQ(danfe.Chave, "35261260892858000130650010000001231456781235");
  EXPECT_EQ(danfe.xFant, "LOJA BRASIL");
  EXPECT_EQ(danfe.EnderEmit.CEP, "01202001");
  EXPECT_EQ(danfe.tpAmb, 2);
  EXPECT_EQ(danfe.nNF, 123);
  // Dates are compared through a formatted string, which ignores any fraction of a second in the
  // stored value.
  EXPECT_EQ(base::FormatDateTime("dd/mm/yyyy hh:nn:ss", danfe.dhEmi), "16/12/2026 14:05:31");
  ASSERT_EQ(danfe.Itens.size(), 3u);
  // Amounts are compared as Currency built from a double, while the unit price is compared as a
  // double.
  EXPECT_EQ(danfe.Itens[0].vDesc, Currency::FromDouble(0.40));
  EXPECT_EQ(danfe.Itens[2].qCom, Currency::FromDouble(1.5));
  EXPECT_DOUBLE_EQ(danfe.Itens[1].vUnCom, 87.90);
  EXPECT_EQ(danfe.vNF, Currency::FromDouble(159.90));
  EXPECT_EQ(danfe.vTotTrib, Currency::FromDouble(48.96));
  ASSERT_EQ(danfe.Pagamentos.size(), 2u);
  EXPECT_EQ(danfe.Pagamentos[0].tPag, "03");
  EXPECT_EQ(danfe.vTroco, Currency::FromDouble(10.10));
  EXPECT_EQ(danfe.DestCPF, "12345678909");
  EXPECT_EQ(danfe.infCpl, "Vendedor: ANA;Pedido 4471");
  // Only the end of the QR code text is checked.
  EXPECT_TRUE(danfe.qrCode.ends_with("|2|2|1|B5CBB8A7B1329804A7C1C4833E9058FE1C326B88"));
  EXPECT_EQ(danfe.nProt, "135260001234567");
  EXPECT_EQ(base::FormatDateTime("dd/mm/yyyy hh:nn:ss", danfe.dhRecbto), "16/12/2026 14:05:33");
}

// Only an answer that authorized the note gives the DANFE a protocol.
TEST(DanfeNFCeNFe, ProtocolOnlyFromAnAuthorization) {
  // Only 100 and 150 should give a protocol; the other statuses should leave nProt empty.
  const struct {
    const char* cStat;
    bool impresso;
  } cases[] = {{"100", true}, {"150", true}, {"110", false}, {"302", false}, {"204", false}};
  for (const auto& c : cases) {
    // This relies on the fixture holding the text "<cStat>100</cStat>". Without it the replacement
    // changes nothing, and the refused statuses would then fail.
    const std::string xml = base::ReplaceAll(Fixture(), "<cStat>100</cStat>",
                                             std::string("<cStat>") + c.cStat + "</cStat>");
    EXPECT_EQ(LerDanfeNFCe(xml).nProt.empty(), !c.impresso) << c.cStat;
  }
}

TEST(DanfeNFCeNFe, RefusesAnotherModel) {
  // The model is changed the same way, so the fixture must hold "<mod>65</mod>".
  const std::string xml = base::ReplaceAll(Fixture(), "<mod>65</mod>", "<mod>55</mod>");
  try {
    LerDanfeNFCe(xml);
    FAIL() << "an NF-e model 55 read as an NFC-e";
  } catch (const base::EPdvException& error) {
    // The message quotes the refused model number.
    EXPECT_STREQ(error.what(), "O documento não é uma NFC-e (modelo 55)");
  }
}

// Code 99 uses its own text with the blanks trimmed, or "Outros" when that text is empty. A code
// outside those listed, such as "42", also gives "Outros".
TEST(DanfeNFCeNFe, PaymentDescriptions) {
  const struct {
    const char* tPag;
    const char* xPag;
    const char* descricao;
  } cases[] = {
      {"01", "", "Dinheiro"},
      {"03", "", "Cartão de Crédito"},
      {"04", "", "Cartão de Débito"},
      {"17", "", "PIX"},
      {"99", " VALE DA CASA ", "VALE DA CASA"},
      {"99", "", "Outros"},
      {"42", "", "Outros"},
  };
  // The amount plays no part in the description.
  for (const auto& c : cases)
    EXPECT_EQ(DescricaoPagamento({c.tPag, c.xPag, Currency(1)}), c.descricao) << c.tPag;
}

}  // namespace
}  // namespace tarvik::receipt
