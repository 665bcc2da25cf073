/*
 * Checks TNFeR against a sample NFC-e file, an inline nfeProc with two items and a protocol, and
 * malformed input that must raise base::EConvertError. It also checks the round trip of date-times
 * through LerDataHora and FormatarDataHora.
 */
#include "nfe/nfe_reader.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "nfe/data_hora.h"
#include "testutil/paths.h"

namespace tarvik::nfe {
namespace {

TEST(NFeReader, ReadsTheSampleNote) {
  TARVIK_REQUIRE_DATA("nfe/xsd/samples/sample_nfce.xml");
  TNFe nfe = LerNFe(testutil::read_file(testutil::data_dir() / "nfe/xsd/samples/sample_nfce.xml"));
  // Chave() is the Id without its "NFe" prefix; compare the URI below, which is "#" plus the whole
  // Id.
  EXPECT_EQ(nfe.infNFe.Chave(), "35261212345678000195650010000000011100000005");
  EXPECT_EQ(nfe.ide.nNF, 1);
  EXPECT_EQ(nfe.ide.cNF, 10000000);
  EXPECT_EQ(FormatarDataHora(nfe.ide.dhEmi), "2026-12-16T10:00:00-03:00");
  EXPECT_EQ(nfe.emit.CNPJ, "12345678000195");
  EXPECT_EQ(nfe.emit.enderEmit.cMun, 3550308);
  // Presente() is false because the sample fills none of CNPJ, CPF or idEstrangeiro for a
  // recipient.
  EXPECT_FALSE(nfe.dest.Presente());
  ASSERT_EQ(nfe.det.size(), 1u);
  EXPECT_EQ(nfe.det[0].prod.NCM, "22021000");
  EXPECT_EQ(nfe.det[0].imposto.ICMS.CSOSN, "102");
  EXPECT_EQ(nfe.total.ICMSTot.vNF, base::Currency(10));
  ASSERT_EQ(nfe.pag.detPag.size(), 1u);
  EXPECT_EQ(nfe.pag.detPag[0].vPag, base::Currency(20));
  // vTroco is read from the file, not computed; here 20 is paid against a note of 10.
  EXPECT_EQ(nfe.pag.vTroco, base::Currency(10));
  EXPECT_EQ(nfe.infRespTec.xContato, "Fulano de Tal");
  EXPECT_EQ(nfe.Signature.URI, "#NFe35261212345678000195650010000000011100000005");
  EXPECT_EQ(nfe.Signature.DigestValue, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  // Without protNFe, cStat stays 0.
  EXPECT_FALSE(nfe.protNFe.Presente());
}

TEST(NFeReader, ReadsTheProtocolOfAnNfeProc) {
  // Opens with an XML declaration; the second det quotes nItem with single quotes and has no
  // imposto.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
      "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe versao=\"4.00\" "
      "Id=\"NFe35261212345678000199650010000001231900000018\"><ide><nNF>123</nNF></ide>"
      "<det nItem=\"1\"><prod><cProd>7</cProd></prod><imposto><ICMS><ICMS00><orig>0</orig>"
      "<CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS><vICMS>1.80</vICMS>"
      "</ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>1.65</pPIS>"
      "<vPIS>0.17</vPIS></PISAliq></PIS></imposto></det><det nItem='2'><prod><cProd>8</cProd>"
      "</prod></det><total><ICMSTot><vNF>12.00</vNF></ICMSTot></total></infNFe></NFe>"
      "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_1</verAplic>"
      "<chNFe>35261212345678000199650010000001231900000018</chNFe>"
      "<dhRecbto>2026-12-16T10:00:02-03:00</dhRecbto><nProt>135260000000001</nProt>"
      "<digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
      "</infProt></protNFe></nfeProc>";
  TNFe nfe = LerNFe(xml);
  ASSERT_EQ(nfe.det.size(), 2u);
  EXPECT_EQ(nfe.det[0].imposto.ICMS.CST, "00");
  // 1.80 with Currency's four implied decimals is raw 18000.
  EXPECT_EQ(nfe.det[0].imposto.ICMS.vICMS, base::Currency::FromRaw(18000));
  // A PIS CST of "01", different from the ICMS "00", shows that each read stays in the group last
  // extracted.
  EXPECT_EQ(nfe.det[0].imposto.PIS.CST, "01");
  EXPECT_EQ(nfe.det[0].imposto.PIS.vBC, base::Currency(10));
  EXPECT_EQ(nfe.det[1].nItem, 2);
  EXPECT_EQ(nfe.det[1].prod.cProd, "8");
  ASSERT_TRUE(nfe.protNFe.Presente());
  EXPECT_EQ(nfe.protNFe.infProt.cStat, 100);
  EXPECT_EQ(nfe.protNFe.infProt.nProt, "135260000000001");
  EXPECT_EQ(FormatarDataHora(nfe.protNFe.infProt.dhRecbto), "2026-12-16T10:00:02-03:00");
}

TEST(NFeReader, MalformedDateOrItemNumberIsAnError) {
  // Month 13 fails inside LerDataHora; nItem "x" fails in LerDet even though a total follows.
  EXPECT_THROW(LerNFe("<NFe><infNFe><ide><dhEmi>2026-13-01T00:00:00-03:00</dhEmi></ide>"
                      "</infNFe></NFe>"),
               base::EConvertError);
  EXPECT_THROW(LerNFe("<NFe><infNFe><det nItem=\"x\"></det><total></total></infNFe></NFe>"),
               base::EConvertError);
}

TEST(NFeDataHora, OffsetsAreKept) {
  // A non-default offset survives the round trip instead of becoming the -180-minute default.
  EXPECT_EQ(FormatarDataHora(LerDataHora("2026-01-02T03:04:05-02:00")),
            "2026-01-02T03:04:05-02:00");
  // Z is read as offset zero and written "+00:00"; fractional seconds are dropped.
  EXPECT_EQ(FormatarDataHora(LerDataHora("2026-01-02T03:04:05Z")), "2026-01-02T03:04:05+00:00");
  EXPECT_EQ(FormatarDataHora(LerDataHora("2026-01-02T03:04:05.123-03:00")),
            "2026-01-02T03:04:05-03:00");
  EXPECT_TRUE(LerDataHora("").Vazia());
  // Before 1899 the day count is negative and the time still adds (found by fuzzing).
  EXPECT_EQ(FormatarDataHora(LerDataHora("1013-12-17T13:59:58-03:00")),
            "1013-12-17T13:59:58-03:00");
  // An offset not in hh:mm form is rejected.
  EXPECT_THROW(LerDataHora("2026-01-02T03:04:05-3"), base::EConvertError);
}

}  // namespace
}  // namespace tarvik::nfe
