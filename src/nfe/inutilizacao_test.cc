// The voiding of a range: written byte for byte, checked before anything is signed,
// schema-valid and verified by xmlsec1 once signed; retInutNFe read and the procInutNFe
// composed from the bytes.
#include "nfe/inutilizacao.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "cfe/validador_schema.h"
#include "nfe/certificado_a1.h"
#include "nfe/nfe_proc.h"
#include "nfe/retornos.h"
#include "testutil/paths.h"
#include "testutil/pki_nfce.h"

namespace tarvik::nfe {
namespace {

// A valid request: range 10 to 20 in série 1, with a 36-character justification.
TInutilizacao inutilizacao() {
  TInutilizacao i;
  i.tpAmb = 2;
  i.cUF = 35;
  i.ano = 26;
  i.CNPJ = "12345678000195";
  i.serie = 1;
  i.nNFIni = 10;
  i.nNFFin = 20;
  i.xJust = "Numeros pulados por falha do sistema";
  return i;
}

// "ID" + "35" + "26" + CNPJ + "65" + "001" + "000000010" + "000000020".
constexpr const char* kId = "ID35261234567800019565001000000010000000020";

// Returns an empty string only when the XML is valid, so EXPECT_EQ against "" prints the
// validator's messages on failure.
std::string validacao(const std::string& xml, const char* xsd) {
  cfe::ResultadoValidacao r =
      cfe::ValidarSchema(xml, (testutil::data_dir() / "nfe/xsd/derived" / xsd).string());
  std::string mensagens = r.valido ? "" : "inválido:\n";
  for (const auto& m : r.mensagens) mensagens += m + "\n";
  return mensagens;
}

TEST(Inutilizacao, WritesTheHandWrittenRequest) {
  EXPECT_EQ(inutilizacao().Id(), kId);
  TSignature assinatura{std::string("#") + kId, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", "AAAA", "AAAA"};
  const std::string xml = EscreverInutNFe(inutilizacao(), assinatura);
  // Only the part before the Signature is compared byte for byte; the Signature's presence and
  // reference are checked separately below.
  EXPECT_EQ(xml.substr(0, xml.find("<Signature")),
            std::string("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                        "<infInut Id=\"") +
                kId +
                "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano>"
                "<CNPJ>12345678000195</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni>"
                "<nNFFin>20</nNFFin><xJust>Numeros pulados por falha do sistema</xJust>"
                "</infInut>");
  EXPECT_TRUE(xml.ends_with("</Signature></inutNFe>")) << xml;
  EXPECT_NE(xml.find(std::string("<Reference URI=\"#") + kId + "\">"), std::string::npos);

  TInutilizacao extremos = inutilizacao();
  // Year 7 must come out as "07", and the largest série and widest range fill their full widths.
  extremos.ano = 7;
  extremos.serie = 999;
  extremos.nNFIni = 1;
  extremos.nNFFin = 999999999;
  EXPECT_EQ(extremos.Id(), std::string("ID") + "35" + "07" + "12345678000195" + "65" + "999" +
                               "000000001" + "999999999");
}

TEST(Inutilizacao, SignedRequestValidatesAndVerifies) {
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/inutNFe_v4.00.xsd");
  TARVIK_REQUIRE(std::filesystem::exists("/usr/bin/xmlsec1"), "xmlsec1");
  TCertificadoA1 a1 =
      TCertificadoA1::Carregar((testutil::pki_nfce() / "a1.pfx").string(), testutil::senha_a1());
  TInutilizacao i = inutilizacao();
  // Série 0 is the lower bound. The justification adds accents and an '&' that must be escaped and
  // still verify.
  i.serie = 0;
  i.xJust = "Falha de comunicação: números & séries";
  const std::string xml = AssinarInutNFe(i, a1);
  EXPECT_EQ(validacao(xml, "inutNFe_v4.00.xsd"), "");
  testutil::CommandResult r = testutil::VerificarAssinatura(xml, "infInut");
  EXPECT_EQ(r.status, 0) << r.output;
  std::string mudado = xml;
  // 11 is the length of "<nNFFin>20<". Changing the last number must break the signature.
  mudado.replace(mudado.find("<nNFFin>20<"), 11, "<nNFFin>21<");
  EXPECT_NE(testutil::VerificarAssinatura(mudado, "infInut").status, 0);
}

TEST(Inutilizacao, RangeSerieAndJustificationAreChecked) {
  struct Caso {
    int serie, inicio, fim;
    const char* xJust;
    const char* erro;  // nullptr: accepted
  } casos[] = {
      {1, 1, 1, "Numero pulado na emissao", nullptr},
      {0, 1, 999999999, "Numero pulado na emissao", nullptr},
      {999, 5, 9, "Numero pulado na emissao", nullptr},
      {1, 0, 5, "Numero pulado na emissao", "faixa de numeração inválida: 0 a 5"},
      {1, -3, 5, "Numero pulado na emissao", "faixa de numeração inválida"},
      {1, 6, 5, "Numero pulado na emissao", "faixa de numeração inválida: 6 a 5"},
      {1, 1, 1000000000, "Numero pulado na emissao", "faixa de numeração inválida"},
      {1000, 1, 5, "Numero pulado na emissao", "série inválida: 1000"},
      {-1, 1, 5, "Numero pulado na emissao", "série inválida: -1"},
      {1, 1, 5, "Pulado  \t ", "justificativa da inutilização deve ter de 15 a 255"},
  };
  // Each case changes one thing from a valid request. The range, série and justification errors
  // are matched by message substring.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::to_string(caso.serie) + " " + std::to_string(caso.inicio) + " " +
                 std::to_string(caso.fim));
    TInutilizacao i = inutilizacao();
    i.serie = caso.serie;
    i.nNFIni = caso.inicio;
    i.nNFFin = caso.fim;
    i.xJust = caso.xJust;
    if (!caso.erro) {
      EXPECT_NO_THROW(EscreverInutNFe(i));
      continue;
    }
    try {
      EscreverInutNFe(i);
      ADD_FAILURE() << "accepted";
    } catch (const base::EPdvException& e) {
      EXPECT_NE(std::string(e.what()).find(caso.erro), std::string::npos) << e.what();
    }
  }
  TInutilizacao sem_cnpj = inutilizacao();
  sem_cnpj.CNPJ = "";
  // An empty CNPJ fails the 14-digit check.
  EXPECT_THROW(ConferirInutilizacao(sem_cnpj), base::EPdvException);
}

TEST(Inutilizacao, ReadsTheAnswerAndComposesTheProcInut) {
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/procInutNFe_v4.00.xsd");
  const std::string resposta =
      "<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut>"
      "<tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>102</cStat>"
      "<xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF><ano>26</ano>"
      "<CNPJ>12345678000195</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni>"
      "<nNFFin>20</nNFFin><dhRecbto>2026-12-16T10:20:00-03:00</dhRecbto>"
      "<nProt>135260000000010</nProt></infInut></retInutNFe>";
  TRetInutNFe ret = LerRetInutNFe(resposta);
  EXPECT_TRUE(ret.Homologada());
  EXPECT_EQ(ret.nProt, "135260000000010");
  EXPECT_EQ(ret.dhRecbto, "2026-12-16T10:20:00-03:00");
  EXPECT_EQ(ret.xMotivo, "Inutilizacao de numero homologado");
  // Unlike the event's answer, `texto` here is the whole retInutNFe document as received.
  EXPECT_EQ(ret.texto, resposta);

  TCertificadoA1 a1 =
      TCertificadoA1::Carregar((testutil::pki_nfce() / "a1.pfx").string(), testutil::senha_a1());
  const std::string assinado = AssinarInutNFe(inutilizacao(), a1);
  const std::string proc = ComporProcInutNFe(assinado, ret.texto);
  // The root is "ProcInutNFe" with a capital P, with the signed request and the answer inserted
  // byte for byte.
  EXPECT_EQ(proc, "<ProcInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
                      assinado + resposta + "</ProcInutNFe>");
  EXPECT_EQ(validacao(proc, "procInutNFe_v4.00.xsd"), "");
  EXPECT_EQ(testutil::VerificarAssinatura(proc, "infInut").status, 0);

  TRetInutNFe recusa = LerRetInutNFe(
      "<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut>"
      "<tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>241</cStat><xMotivo>Rejeicao: Um numero "
      "da faixa ja foi utilizado</xMotivo><cUF>35</cUF><dhRecbto>2026-12-16T10:20:00-03:00"
      "</dhRecbto></infInut></retInutNFe>");
  // Code 241 is a refusal: it is not homologated and has no protocol.
  EXPECT_FALSE(recusa.Homologada());
  EXPECT_EQ(recusa.cStat, 241);
  EXPECT_TRUE(recusa.nProt.empty());
}

}  // namespace
}  // namespace tarvik::nfe
