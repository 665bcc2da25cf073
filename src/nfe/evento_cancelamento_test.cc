// The cancellation event: written byte for byte, schema-valid and verified by xmlsec1 once
// signed; the authority's retEnvEvento read and the procEventoNFe composed from the bytes.
#include "nfe/evento_cancelamento.h"

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "cfe/validador_schema.h"
#include "nfe/certificado_a1.h"
#include "nfe/nfe_proc.h"
#include "nfe/retornos.h"
#include "nfe/soap.h"
#include "testutil/paths.h"
#include "testutil/pki_nfce.h"

namespace tarvik::nfe {
namespace {

// The justification has leading and trailing blanks, a tab and the characters '&', '<' and '>'.
// This exercises trimming, collapsing and escaping in the expected bytes.
TEventoCancelamento evento() {
  TEventoCancelamento e;
  e.cOrgao = 35;
  e.tpAmb = 2;
  e.CNPJ = "12345678000195";
  e.chNFe = "35261212345678000195650010000000011100000005";
  e.nProt = "135260000000001";
  e.xJust = "  Erro na digitação\tdo item & <troco>  ";
  e.dhEvento.valor = base::EncodeDate(2026, 12, 16) + base::EncodeTime(10, 10, 0);
  return e;
}

// "ID" + "110111" + the 44-digit key + "01", for nSeqEvento 1.
constexpr const char* kId = "ID1101113526121234567800019565001000000001110000000501";

// The validator's messages are joined and printed with the XML, so a failure shows why the schema
// rejected it.
void espera_valido(const std::string& xml, const char* xsd) {
  cfe::ResultadoValidacao r =
      cfe::ValidarSchema(xml, (testutil::data_dir() / "nfe/xsd/derived" / xsd).string());
  std::string mensagens;
  for (const auto& m : r.mensagens) mensagens += m + "\n";
  EXPECT_TRUE(r.valido) << mensagens << xml;
}

TEST(EventoCancelamento, WritesTheHandWrittenEvent) {
  // The first member is the Reference URI and the second the DigestValue. The DigestValue is
  // non-empty, so the Signature element is written; fixed values keep the expected bytes exact.
  TSignature assinatura{std::string("#") + kId, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", "AAAA", "AAAA"};
  EXPECT_EQ(evento().Id(), kId);
  EXPECT_EQ(
      GerarEnvEvento(EscreverEventoCancelamento(evento(), assinatura), 42),
      std::string(
          "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>42"
          "</idLote><evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
          "<infEvento Id=\"") +
          kId +
          "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ>"
          "<chNFe>35261212345678000195650010000000011100000005</chNFe>"
          "<dhEvento>2026-12-16T10:10:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
          "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
          "<descEvento>Cancelamento</descEvento><nProt>135260000000001</nProt>"
          "<xJust>Erro na digitação do item &amp; &lt;troco&gt;</xJust></detEvento></infEvento>"
          "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
          "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
          "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
          "<Reference URI=\"#" +
          kId +
          "\"><Transforms><Transform "
          "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
          "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
          "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
          "<DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue></Reference></SignedInfo>"
          "<SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA"
          "</X509Certificate></X509Data></KeyInfo></Signature></evento></envEvento>");
  // A two-digit sequence number takes no padding.
  TEventoCancelamento segundo = evento();
  segundo.nSeqEvento = 12;
  EXPECT_EQ(segundo.Id(), "ID110111" + segundo.chNFe + "12");
}

TEST(EventoCancelamento, SignedEventValidatesAndVerifies) {
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/envEventoCancNFe_v1.00.xsd");
  // The signature check runs the xmlsec1 binary, so the test needs it on the path shown.
  TARVIK_REQUIRE(std::filesystem::exists("/usr/bin/xmlsec1"), "xmlsec1");
  const auto pki = testutil::pki_nfce();
  // Each certificate file is signed with and verified in turn; SCOPED_TRACE names the file on
  // failure.
  for (const char* arquivo : {"a1.pfx", "a1-legado.pfx"}) {
    SCOPED_TRACE(arquivo);
    TCertificadoA1 a1 = TCertificadoA1::Carregar((pki / arquivo).string(), testutil::senha_a1());
    TEventoCancelamento e = evento();
    e.dhEvento.fusoMinutos = 0;  // a till on UTC
    const std::string assinado = AssinarEventoCancelamento(e, a1);
    // A 15-digit lot number, the largest length the header allows.
    const std::string env = GerarEnvEvento(assinado, 123456789012345);
    espera_valido(env, "envEventoCancNFe_v1.00.xsd");
    testutil::CommandResult r = testutil::VerificarAssinatura(env, "infEvento");
    EXPECT_EQ(r.status, 0) << r.output;
    // The evento stands alone too (as kept in the procEventoNFe).
    EXPECT_EQ(testutil::VerificarAssinatura(assinado, "infEvento").status, 0);

    std::string mudado = env;
    // 22 is the length of "<nProt>" (7) plus the 15-digit protocol. Changing one digit inside the
    // signed infEvento must make verification fail.
    mudado.replace(mudado.find("<nProt>135260000000001"), 22, "<nProt>135260000000002");
    EXPECT_NE(testutil::VerificarAssinatura(mudado, "infEvento").status, 0);
  }
}

TEST(EventoCancelamento, JustificationLimits) {
  const std::string a254(254, 'a');
  std::string til255;
  // "ã" takes two bytes in UTF-8, so 255 of them span 510 bytes but count as 255 characters.
  for (int i = 0; i < 255; ++i) til255 += "ã";
  struct Caso {
    std::string xJust;
    bool aceito;
  } casos[] = {
      {"", false},
      {"Cliente desistiu", true},        // 16
      {"Cliente desisti", true},         // 15
      {"Cliente desist", false},         // 14
      {"   Cliente desist   ", false},   // 14 once trimmed
      {"Cliente     desisti", true},     // 15 with the inner run as one blank
      {"Cliente \t\r\n desist", false},  // 14 with the inner run as one
      {"ççççççççççççççç", true},         // 15 characters in 30 bytes
      {"çççççççççççççç", false},         // 14 characters in 28 bytes
      {a254 + "b", true},                // 255
      {a254 + "bc", false},              // 256
      {"  " + a254 + "b\t\n", true},     // 255 once trimmed
      {til255, true},                    // 255 characters in 510 bytes
      {til255 + "ã", false},
  };
  // Accepted cases must not throw. Rejected cases must throw EPdvException whose message carries
  // the bounds, and returning normally is a failure.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.xJust);
    TEventoCancelamento e = evento();
    e.xJust = caso.xJust;
    if (caso.aceito) {
      EXPECT_NO_THROW(EscreverEventoCancelamento(e));
    } else {
      try {
        EscreverEventoCancelamento(e);
        ADD_FAILURE() << "accepted";
      } catch (const base::EPdvException& erro) {
        EXPECT_NE(std::string(erro.what())
                      .find("justificativa do cancelamento deve ter de 15 a "
                            "255 caracteres"),
                  std::string::npos)
            << erro.what();
      }
    }
  }
}

// The stand-in's shape of the answer, with the event's result `cStat`.
std::string ret_env_evento(int cStat) {
  // Only cStat 135 is treated as registered here. Only then does the answer carry xEvento and
  // nProt, so the refusal case tests their absence.
  const bool registrado = cStat == 135;
  return "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>42"
         "</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao>"
         "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
         "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100"
         "</verAplic><cOrgao>35</cOrgao><cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>" +
         (registrado ? "Evento registrado e vinculado a NF-e"
                     : "Rejeicao: NF-e ja esta cancelada") +
         "</xMotivo><chNFe>35261212345678000195650010000000011100000005</chNFe>"
         "<tpEvento>110111</tpEvento>" +
         (registrado ? "<xEvento>Cancelamento registrado</xEvento>" : "") +
         "<nSeqEvento>1</nSeqEvento><dhRegEvento>2026-12-16T10:10:05-03:00</dhRegEvento>" +
         (registrado ? "<nProt>135260000000009</nProt>" : "") + "</infEvento></retEvento>" +
         "</retEnvEvento>";
}

TEST(EventoCancelamento, ReadsTheAnswerAndComposesTheProcEvento) {
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/procEventoCancNFe_v1.00.xsd");
  const std::string resposta = ret_env_evento(135);
  TRetEnvEvento ret = LerRetEnvEvento(resposta);
  // 128 is the lot's status; the event's own result is in retEvento.
  EXPECT_EQ(ret.cStat, 128);
  ASSERT_TRUE(ret.retEvento);
  EXPECT_TRUE(ret.Registrado());
  EXPECT_EQ(ret.retEvento->cStat, 135);
  EXPECT_EQ(ret.retEvento->nProt, "135260000000009");
  EXPECT_EQ(ret.retEvento->chNFe, "35261212345678000195650010000000011100000005");
  EXPECT_EQ(ret.retEvento->dhRegEvento, "2026-12-16T10:10:05-03:00");
  EXPECT_EQ(ret.retEvento->nSeqEvento, 1);
  const std::string& texto = ret.retEvento->texto;
  // `texto` must hold exactly the retEvento element's bytes, start to end, so it can be copied
  // into procEventoNFe unchanged.
  EXPECT_EQ(texto.rfind("<retEvento versao=\"1.00\"><infEvento>", 0), 0u) << texto;
  EXPECT_TRUE(texto.ends_with("</infEvento></retEvento>")) << texto;

  TCertificadoA1 a1 =
      TCertificadoA1::Carregar((testutil::pki_nfce() / "a1.pfx").string(), testutil::senha_a1());
  const std::string assinado = AssinarEventoCancelamento(evento(), a1);
  const std::string proc = ComporProcEventoNFe(assinado, texto);
  // The proc is the signed event followed by the authority's retEvento, both inserted byte for
  // byte. This is why the signature still verifies inside it.
  EXPECT_EQ(proc, "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">" +
                      assinado + texto + "</procEventoNFe>");
  espera_valido(proc, "procEventoCancNFe_v1.00.xsd");
  EXPECT_EQ(testutil::VerificarAssinatura(proc, "infEvento").status, 0);
  // Swapping the arguments must be rejected.
  EXPECT_THROW(ComporProcEventoNFe(texto, assinado), base::EPdvException);
}

TEST(EventoCancelamento, RefusalsAreNotRegistered) {
  TRetEnvEvento recusado = LerRetEnvEvento(ret_env_evento(218));
  ASSERT_TRUE(recusado.retEvento);
  EXPECT_EQ(recusado.retEvento->cStat, 218);
  EXPECT_FALSE(recusado.Registrado());
  // A refused event carries no protocol, so nProt stays empty.
  EXPECT_TRUE(recusado.retEvento->nProt.empty());
  // Besides 135, the codes 136 and 155 also count as registered.
  for (int cStat : {135, 136, 155}) {
    TRetEvento r;
    r.cStat = cStat;
    EXPECT_TRUE(r.Registrado()) << cStat;
  }
  // The lot itself refused: no event result.
  TRetEnvEvento lote = LerRetEnvEvento(
      "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>0"
      "</idLote><tpAmb>2</tpAmb><verAplic>X</verAplic><cOrgao>35</cOrgao><cStat>215</cStat>"
      "<xMotivo>Rejeicao: Falha no schema XML</xMotivo></retEnvEvento>");
  // A lot refused as a whole has only the lot's cStat and no retEvento, so Registrado is false.
  EXPECT_EQ(lote.cStat, 215);
  EXPECT_FALSE(lote.retEvento);
  EXPECT_FALSE(lote.Registrado());
  // An answer whose root is not retEnvEvento raises EPdvException.
  EXPECT_THROW(LerRetEnvEvento("<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"),
               base::EPdvException);
}

}  // namespace
}  // namespace tarvik::nfe
