// The stand-in's cancellation (event 110111) and number voiding, from a plain client.
#include <gtest/gtest.h>

#include "testutil/autorizador_nfce.h"
#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::testutil {
namespace {

namespace fs = std::filesystem;

// Each test first requires the derived NFe schema and the xmlsec1 and curl binaries, since signing
// and sending both go through them.
#define REQUIRE_AUTORIZADOR()                                                   \
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/nfe_v4.00.xsd");                         \
  TARVIK_REQUIRE(fs::exists("/usr/bin/xmlsec1") && fs::exists("/usr/bin/curl"), \
                 "xmlsec1 and "                                                 \
                 "curl")

// Authorizes `nota`; its nProt.
std::string Autorizar(const AutorizadorNfce& autorizador, const NotaNfceTeste& nota) {
  // The note is signed by the default holder, so authorization is expected to give cStat 100. A
  // missing 100 is reported, but whatever nProt the answer holds is still returned, possibly
  // empty, and the caller checks it.
  const std::string assinada = AssinarNfce(nota.Xml());
  CommandResult r = autorizador.Curl("NFeAutorizacao4", EnvioNfceSoap12(assinada));
  EXPECT_NE(r.output.find("<cStat>100</cStat>"), std::string::npos) << r.output;
  return CampoXml(r.output, "nProt");
}

std::string Cancelar(const AutorizadorNfce& autorizador, const std::string& chave,
                     const std::string& nProt) {
  // The cancellation XML is signed over its infEvento element with the "a1" holder before it is
  // wrapped in a SOAP 1.2 envelope. Only the raw answer is returned, so callers read the codes
  // themselves.
  return autorizador
      .Curl("NFeRecepcaoEvento4",
            EnvelopeSoap12("NFeRecepcaoEvento4",
                           AssinarNfce(CancelamentoXml(chave, nProt), "a1", "infEvento")))
      .output;
}

// The cStat of the retEvento (after the lot's 128).
std::string CStatDoEvento(const std::string& resposta) {
  // Searching from retEvento onward skips the lot's cStat, which comes first, and reaches the
  // event's own. Without a retEvento the result is empty, which never equals an expected code.
  size_t evento = resposta.find("<retEvento");
  return evento == std::string::npos ? "" : CampoXml(resposta.substr(evento), "cStat");
}

TEST(AutorizadorNfceEventos, CancelsWithinTheWindowOnce) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9470);
  ASSERT_TRUE(autorizador.ativo());
  NotaNfceTeste nota;
  nota.nNF = 80;
  // Each test of the suite uses its own nNF values (80, 81, 82, 91 and 94).
  const std::string nProt = Autorizar(autorizador, nota);
  ASSERT_FALSE(nProt.empty());

  // The nProt is well formed but not the note's. The lot is still accepted (128) while the event
  // inside is refused (222), and this failed attempt does not use up the note's cancellation.
  std::string errado = Cancelar(autorizador, nota.Chave(), "135269999999999");
  EXPECT_EQ(CampoXml(errado, "cStat"), "128") << errado;
  EXPECT_EQ(CStatDoEvento(errado), "222");

  // With the note's real nProt the event is registered (135), and its dhRegEvento ends in a -03:00
  // offset.
  std::string r = Cancelar(autorizador, nota.Chave(), nProt);
  EXPECT_EQ(CStatDoEvento(r), "135") << r;
  EXPECT_NE(r.find("<dhRegEvento>"), std::string::npos);
  EXPECT_NE(r.find("-03:00</dhRegEvento>"), std::string::npos) << r;

  // Consulting the key afterwards gives the note's new status (101), with the cancellation's
  // procEventoNFe attached.
  std::string consulta =
      autorizador
          .Curl("NFeConsultaProtocolo4",
                EnvelopeSoap12("NFeConsultaProtocolo4",
                               "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                               "versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
                                   nota.Chave() + "</chNFe></consSitNFe>"))
          .output;
  EXPECT_EQ(CampoXml(consulta, "cStat"), "101") << consulta;
  EXPECT_NE(consulta.find("<procEventoNFe"), std::string::npos);

  // A second cancellation with the same nProt is refused (573), so a note cancels only once.
  EXPECT_EQ(CStatDoEvento(Cancelar(autorizador, nota.Chave(), nProt)), "573");
}

TEST(AutorizadorNfceEventos, CancellationAfterTheWindowAndOfUnknownNotes) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9470);
  ASSERT_TRUE(autorizador.ativo());
  NotaNfceTeste nota;
  nota.nNF = 81;
  const std::string nProt = Autorizar(autorizador, nota);
  autorizador.Set("Prazos", "DeslocamentoRelogio", "1860");  // 31 minutes later
  EXPECT_EQ(CStatDoEvento(Cancelar(autorizador, nota.Chave(), nProt)), "501");
  NotaNfceTeste nunca;
  nunca.nNF = 82;
  // Note 82 was never authorized, so its key is unknown (217), even with an nProt that is valid
  // for another note.
  EXPECT_EQ(CStatDoEvento(Cancelar(autorizador, nunca.Chave(), nProt)), "217");
}

TEST(AutorizadorNfceEventos, VoidsFreeNumbersOnly) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9470);
  ASSERT_TRUE(autorizador.ativo());
  NotaNfceTeste usada;
  usada.nNF = 91;
  Autorizar(autorizador, usada);
  // Each call signs an inutilização of the range inicio..fim over its infInut element and returns
  // the raw answer.
  auto inutilizar = [&](long long inicio, long long fim) {
    return autorizador
        .Curl("NFeInutilizacao4",
              EnvelopeSoap12("NFeInutilizacao4",
                             AssinarNfce(InutilizacaoXml(inicio, fim), "a1", "infInut")))
        .output;
  };
  // The range 90–92 holds the authorized 91, so the whole range is refused (241). The range 93–95
  // is free and is granted a 15-digit nProt.
  EXPECT_EQ(CampoXml(inutilizar(90, 92), "cStat"), "241");
  std::string r = inutilizar(93, 95);
  EXPECT_EQ(CampoXml(r, "cStat"), "102") << r;
  EXPECT_EQ(CampoXml(r, "nProt").size(), 15u);
  // The range 95–96 overlaps the 95 already voided, so it is refused (256).
  EXPECT_EQ(CampoXml(inutilizar(95, 96), "cStat"), "256");

  NotaNfceTeste inutilizada;  // a voided number cannot be authorized
  inutilizada.nNF = 94;
  const std::string assinada = AssinarNfce(inutilizada.Xml());
  std::string envio = autorizador.Curl("NFeAutorizacao4", EnvioNfceSoap12(assinada)).output;
  // Number 94 lies inside the voided range 93–95, so authorizing it is rejected with 206.
  EXPECT_NE(envio.find("<cStat>206</cStat>"), std::string::npos) << envio;
}

}  // namespace
}  // namespace tarvik::testutil
