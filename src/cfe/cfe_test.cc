// The document model: defaults, Clear/ClearSessao, date-time views, XMLOriginal.
#include "cfe/cfe.h"

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/file_util.h"
#include "testutil/paths.h"

namespace tarvik::cfe {
namespace {

using base::Currency;

// A new document is in the test environment (taHomologacao), and new items and payments start with
// these codes.
TEST(TCFe, NewDocumentDefaults) {
  TCFe cfe;
  EXPECT_EQ(cfe.ide.tpAmb, taHomologacao);
  EXPECT_EQ(cfe.Emit.cRegTrib, RTSimplesNacional);
  EXPECT_EQ(cfe.Emit.cRegTribISSQN, RTISSNenhum);
  EXPECT_EQ(cfe.Emit.indRatISSQN, irSim);
  EXPECT_FALSE(cfe.IdentarXML);
  EXPECT_EQ(cfe.TamanhoIdentacao, 3);
  EXPECT_TRUE(cfe.RetirarAcentos && cfe.RetirarEspacos && cfe.AjustarTagNro);
  TDetCollectionItem& item = cfe.Det.New();
  EXPECT_EQ(item.Imposto.ICMS.CST, cst00);
  EXPECT_EQ(item.Imposto.ICMS.CSOSN, csosnVazio);
  EXPECT_EQ(item.Imposto.PIS.CST, pis01);
  EXPECT_EQ(item.Imposto.COFINS.CST, cof01);
  EXPECT_EQ(item.Imposto.ISSQN.indIncFisc, iiNao);
  EXPECT_EQ(item.Prod.indRegra, irArredondamento);
  EXPECT_EQ(cfe.Pagto.New().cMP, mpDinheiro);
}

// ClearSessao drops what belongs to one sale but keeps installation data: versaoDadosEnt, cUF,
// signAC and Emit. Clear also drops those, but keeps the output options IdentarXML and
// TamanhoIdentacao.
TEST(TCFe, ClearKeepsOptionsAndClearSessaoKeepsInstallation) {
  TCFe cfe;
  cfe.IdentarXML = true;
  cfe.TamanhoIdentacao = 5;
  cfe.infCFe.versaoDadosEnt = Currency::FromDouble(0.08);
  cfe.ide.cUF = 35;
  cfe.ide.signAC = "sig";
  cfe.ide.nCFe = 10;
  cfe.ide.SetDataHoraEmissao(45654.5);
  cfe.Emit.xNome = "Loja";
  cfe.Dest.xNome = "Cliente";
  cfe.Det.New();
  cfe.Pagto.New();
  cfe.Pagto.vTroco = Currency(2);
  cfe.InfAdic.obsFisco.New();
  cfe.obsFisco.New();
  cfe.Total.vCFe = Currency(9);
  cfe.signature.DigestValue = "d";

  cfe.ClearSessao();
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Currency::FromDouble(0.08));
  EXPECT_EQ(cfe.ide.cUF, 35);
  EXPECT_EQ(cfe.ide.signAC, "sig");
  EXPECT_EQ(cfe.Emit.xNome, "Loja");
  EXPECT_EQ(cfe.ide.nCFe, 0);
  EXPECT_EQ(cfe.ide.DataHoraEmissao(), 0);
  EXPECT_EQ(cfe.Dest.xNome, "");
  EXPECT_EQ(cfe.Det.Count() + cfe.Pagto.Count() + cfe.InfAdic.obsFisco.Count() + cfe.obsFisco.Count(), 0);
  EXPECT_EQ(cfe.Pagto.vTroco, Currency());
  EXPECT_EQ(cfe.Total.vCFe, Currency());
  EXPECT_EQ(cfe.signature.DigestValue, "");

  cfe.Clear();
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Currency());
  EXPECT_EQ(cfe.ide.cUF, 0);
  EXPECT_EQ(cfe.Emit.xNome, "");
  EXPECT_TRUE(cfe.IdentarXML);
  EXPECT_EQ(cfe.TamanhoIdentacao, 5);
}

// Clearing the payment list also zeroes the change (vTroco), which is held beside the list.
TEST(TCFe, PagtoClearZeroesChange) {
  TCFe cfe;
  cfe.Pagto.New();
  cfe.Pagto.vTroco = Currency(3);
  cfe.Pagto.Clear();
  EXPECT_EQ(cfe.Pagto.Count(), 0);
  EXPECT_EQ(cfe.Pagto.vTroco, Currency());
}

// SetdEmi takes only the date part and SethEmi only the time part of their arguments. Setting the
// date again leaves the time as it was.
TEST(TCFe, DateAndTimeOfIssueAreTwoViews) {
  TCFe cfe;
  cfe.ide.SetdEmi(base::EncodeDate(2024, 5, 9) + base::EncodeTime(1, 2, 3));
  cfe.ide.SethEmi(base::EncodeDate(2024, 5, 10) + base::EncodeTime(14, 30, 5));
  EXPECT_EQ(cfe.ide.dEmi(), base::EncodeDate(2024, 5, 9));
  EXPECT_DOUBLE_EQ(cfe.ide.hEmi(), base::EncodeTime(14, 30, 5));
  cfe.ide.SetdEmi(base::EncodeDate(2024, 6, 1));
  EXPECT_DOUBLE_EQ(cfe.ide.hEmi(), base::EncodeTime(14, 30, 5));
  EXPECT_EQ(cfe.ide.dEmi(), base::EncodeDate(2024, 6, 1));
}

// GerarXML records its output as XMLOriginal, and GetAsXMLString returns that text while it is
// set. After Clear it is empty, so GetAsXMLString generates the full coupon with a declaration and
// vCFe 0.00.
TEST(TCFe, XmlOriginalFollowsGerarAndSet) {
  TCFe cfe;
  cfe.ide.signAC = "abc";
  std::string venda = cfe.GerarXML(true);
  EXPECT_EQ(cfe.XMLOriginal(), venda);
  EXPECT_EQ(cfe.GetAsXMLString(), venda);  // the sale input, not the full coupon
  EXPECT_EQ(venda.find("<vCFe>"), std::string::npos);
  cfe.Clear();
  EXPECT_EQ(cfe.XMLOriginal(), "");
  std::string full = cfe.GetAsXMLString();
  EXPECT_NE(full.find("<vCFe>0.00</vCFe>"), std::string::npos);
  EXPECT_TRUE(full.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>"));
}

// The trailing blanks and CRLF must reach the file unchanged. NomeArquivo records the path saved
// to, and a missing directory raises EFileError.
TEST(TCFe, SaveToFileWritesTheAssignedBytes) {
  testutil::TempDir dir;
  TCFe cfe;
  std::string coupon =
      "<CFe><infCFe Id=\"CFe1\" versao=\"0.08\"><ide><nserieSAT>1</nserieSAT></ide>"
      "<total></total></infCFe></CFe>   \r\n";
  cfe.SetAsXMLString(coupon);
  EXPECT_EQ(cfe.ide.nserieSAT, 1);
  EXPECT_TRUE(cfe.SaveToFile((dir / "AD.xml").string()));
  EXPECT_EQ(base::ReadWholeFile(dir / "AD.xml"), coupon);
  EXPECT_EQ(cfe.NomeArquivo(), (dir / "AD.xml").string());
  EXPECT_THROW(cfe.SaveToFile((dir / "nao" / "AD.xml").string()), base::EFileError);
}

// The text is recorded only after a successful read: a read that raises leaves the previous
// XMLOriginal in place.
TEST(TCFe, FailedReadKeepsXmlOriginal) {
  TCFe cfe;
  cfe.SetXMLString("<CFe><infCFe versao=\"0.07\"></infCFe></CFe>");
  std::string before = cfe.XMLOriginal();
  EXPECT_THROW(cfe.SetXMLString("<CFe><ide><nserieSAT>1</nserieSAT><dEmi>2024-12-28</dEmi></ide></CFe>"),
               base::EConvertError);
  EXPECT_EQ(cfe.XMLOriginal(), before);
}

// Lines split on LF or CR are joined with CRLF, and a CRLF is added at the end. XMLOriginal holds
// this joined text, not the raw file.
TEST(TCFe, LoadFromFileJoinsLinesWithCrLf) {
  testutil::TempDir dir;
  auto path = dir / "c.xml";
  base::WriteFileAtomic(path, "<CFe><infCFe versao=\"0.08\">\n<ide><nserieSAT>7</nserieSAT></ide>\r<total/></infCFe></CFe>");
  TCFe cfe;
  EXPECT_TRUE(cfe.LoadFromFile(path.string()));
  EXPECT_EQ(cfe.ide.nserieSAT, 7);
  EXPECT_EQ(cfe.XMLOriginal(),
            "<CFe><infCFe versao=\"0.08\">\r\n<ide><nserieSAT>7</nserieSAT></ide>\r\n<total/></infCFe></CFe>\r\n");
  EXPECT_EQ(cfe.NomeArquivo(), path.string());
  EXPECT_THROW(cfe.LoadFromFile((dir / "missing.xml").string()), base::EFileError);
}

// A UTF-8 byte order mark is skipped, and a UTF-16 little-endian file is converted before reading.
TEST(TCFe, LoadFromFileHonoursByteOrderMarks) {
  testutil::TempDir dir;
  TCFe cfe;
  base::WriteFileAtomic(dir / "u8.xml", "\xEF\xBB\xBF<CFe><emit><xNome>Pe\xC3\xA7""as</xNome></emit></CFe>");
  cfe.LoadFromFile((dir / "u8.xml").string());
  EXPECT_EQ(cfe.Emit.xNome, "Peças");
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("<emit><IE>12</IE></emit>")) utf16 += std::string{c, '\0'};
  base::WriteFileAtomic(dir / "u16.xml", utf16);
  cfe.LoadFromFile((dir / "u16.xml").string());
  EXPECT_EQ(cfe.Emit.IE, "12");
}

}  // namespace
}  // namespace tarvik::cfe
