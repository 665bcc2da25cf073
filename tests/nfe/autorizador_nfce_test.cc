// The NFC-e authority stand-in from outside: mutual TLS with a plain client (curl), the
// rejections of its rules, duplicates and the consultation of what it recorded.
#include "testutil/autorizador_nfce.h"

#include <gtest/gtest.h>

#include <regex>

#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::testutil {
namespace {

namespace fs = std::filesystem;

// A fixed status request (cUF 35, tpAmb 2) in a SOAP 1.2 envelope. WrongEnvelopeIsASoapFault turns
// it into SOAP 1.1 by replacing the envelope namespace.
constexpr const char* kStatus =
    "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
    "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body>"
    "</soap12:Envelope>";

// Forwards to the member Curl with the client holder defaulting to "a1". The tests pass other
// holders to see the server refuse them.
CommandResult Curl(const AutorizadorNfce& autorizador, const std::string& servico,
                   const std::string& corpo, const std::string& titular = "a1") {
  return autorizador.Curl(servico, corpo, titular);
}

std::string Campo(const std::string& texto, const std::string& nome) {
  return CampoXml(texto, nome);
}

// The note's own cStat (protNFe) or, without protNFe, the lot's.
std::string CStatDaNota(const std::string& resposta) {
  // Searching from protNFe skips the lot's cStat that comes before it. Without a protNFe, the
  // first cStat in the answer, the lot's, is returned.
  size_t prot = resposta.find("<protNFe");
  return Campo(prot == std::string::npos ? resposta : resposta.substr(prot), "cStat");
}

#define REQUIRE_AUTORIZADOR()                                                   \
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/nfe_v4.00.xsd");                         \
  TARVIK_REQUIRE(fs::exists("/usr/bin/xmlsec1") && fs::exists("/usr/bin/curl"), \
                 "xmlsec1 and "                                                 \
                 "curl")

TEST(AutorizadorNfce, MutualTlsAcceptsOnlyClientsOfItsCa) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9443);
  ASSERT_TRUE(autorizador.ativo());
  CommandResult com = Curl(autorizador, "NFeStatusServico4", kStatus);
  EXPECT_EQ(com.status, 0);
  EXPECT_EQ(Campo(com.output, "cStat"), "107") << com.output;

  // With no client certificate (""), or with a foreign one, curl exits nonzero and no
  // retConsStatServ body comes back.
  for (const char* titular : {"", "estranho"}) {
    CommandResult sem = Curl(autorizador, "NFeStatusServico4", kStatus, titular);
    EXPECT_NE(sem.status, 0) << titular;
    EXPECT_EQ(sem.output.find("retConsStatServ"), std::string::npos) << titular;
  }
}

TEST(AutorizadorNfce, AuthorizesOnceThenAnswersDuplicates) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9443);
  ASSERT_TRUE(autorizador.ativo());
  NotaNfceTeste nota;
  nota.nNF = 10;
  const std::string assinada = AssinarNfce(nota.Xml());
  // The lot answers 104 and the note inside it answers 100. The nProt is 13526 followed by ten
  // digits, 15 in all.
  CommandResult primeira = Curl(autorizador, "NFeAutorizacao4", EnvioNfceSoap12(assinada));
  ASSERT_EQ(Campo(primeira.output, "cStat"), "104") << primeira.output;
  EXPECT_EQ(CStatDaNota(primeira.output), "100");
  const std::string nProt = Campo(primeira.output, "nProt");
  EXPECT_TRUE(std::regex_match(nProt, std::regex("13526[0-9]{10}"))) << nProt;
  EXPECT_EQ(Campo(primeira.output, "chNFe"), nota.Chave());

  // Sending the same signed note again is a duplicate: the answer is 204 and quotes the first
  // nProt as [nRec:...].
  CommandResult segunda = Curl(autorizador, "NFeAutorizacao4", EnvioNfceSoap12(assinada));
  EXPECT_EQ(CStatDaNota(segunda.output), "204");
  EXPECT_NE(segunda.output.find("[nRec:" + nProt + "]"), std::string::npos) << segunda.output;

  NotaNfceTeste outra_chave = nota;  // same série and number, another cNF
  outra_chave.cNF = "87654321";
  CommandResult terceira =
      Curl(autorizador, "NFeAutorizacao4", EnvioNfceSoap12(AssinarNfce(outra_chave.Xml())));
  EXPECT_EQ(CStatDaNota(terceira.output), "539");
  EXPECT_NE(terceira.output.find("[chNFe:" + nota.Chave() + "]"), std::string::npos);
  // What it recorded outlives the request.
  EXPECT_TRUE(fs::exists(autorizador.estado() / "notas" / (nota.Chave() + ".xml")));
}

// One rejection case. preparar edits the note before its XML is made, alterar edits the signed
// text afterwards, and titular picks the signer; either function pointer may be null.
struct CasoRejeicao {
  const char* nome;
  const char* cStat;
  void (*preparar)(NotaNfceTeste&);
  std::string (*alterar)(std::string assinada);  // after signing; null: none
  const char* titular;
};

// Only the first occurrence is replaced. When `de` is absent the text comes back unchanged, and
// the case would then not provoke its rejection.
std::string Trocar(std::string texto, const std::string& de, const std::string& para) {
  size_t i = texto.find(de);
  if (i != std::string::npos) texto.replace(i, de.size(), para);
  return texto;
}

TEST(AutorizadorNfce, RejectsWhatItsRulesForbid) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9443);
  ASSERT_TRUE(autorizador.ativo());
  // For the check digit, the key's 44th digit (substr(43)) is raised by one mod 10, so 5 becomes 6
  // and 9 becomes 0, and cDV always differs from the right one. Editing vPag after signing keeps
  // the signature's shape but breaks its value. Offsets of ±600 s push dhEmi outside the accepted
  // window on either side.
  const CasoRejeicao casos[] = {
      {"schema", "225", nullptr,
       [](std::string s) { return Trocar(s, "<natOp>VENDA</natOp>", "<natOp></natOp>"); }, "a1"},
      {"signature shape", "297", nullptr,
       [](std::string s) { return Trocar(s, "Reference URI=\"#NFe", "Reference URI=\"#ID"); },
       "a1"},
      {"signature value", "298", nullptr,
       [](std::string s) { return Trocar(s, "<vPag>10.00</vPag>", "<vPag>11.00</vPag>"); }, "a1"},
      {"check digit", "236",
       [](NotaNfceTeste& n) { n.cDV = (std::stoi(n.Chave().substr(43)) + 1) % 10; }, nullptr, "a1"},
      {"signer of another CNPJ", "213", nullptr, nullptr, "outro"},
      {"homologação text", "373", [](NotaNfceTeste& n) { n.xProd = "REFRIGERANTE LATA"; }, nullptr,
       "a1"},
      {"sums", "869", [](NotaNfceTeste& n) { n.vTroco = "2.00"; }, nullptr, "a1"},
      {"QR hash", "464", [](NotaNfceTeste& n) { n.csc = "OUTROCSC0123456789"; }, nullptr, "a1"},
      {"late dhEmi", "704", [](NotaNfceTeste& n) { n.segundos = -10 * 60; }, nullptr, "a1"},
      {"future dhEmi", "703", [](NotaNfceTeste& n) { n.segundos = 10 * 60; }, nullptr, "a1"},
  };
  // Numbers start at 101 and grow by one per case, so each case has its own number. Every case
  // must be rejected without an nProt.
  long long nNF = 100;
  for (const CasoRejeicao& caso : casos) {
    NotaNfceTeste nota;
    nota.nNF = ++nNF;
    if (caso.preparar) caso.preparar(nota);
    std::string assinada = AssinarNfce(nota.Xml(), caso.titular);
    if (caso.alterar) assinada = caso.alterar(assinada);
    CommandResult r = Curl(autorizador, "NFeAutorizacao4", EnvioNfceSoap12(assinada));
    EXPECT_EQ(CStatDaNota(r.output), caso.cStat) << caso.nome << ": " << r.output;
    EXPECT_EQ(Campo(r.output, "nProt"), "") << caso.nome;
  }
  // A rejected number stays free: the same number, corrected, is authorized.
  NotaNfceTeste corrigida;
  // Number 101 was the schema case's. Its rejection left it free, so the corrected note is
  // authorized (100).
  corrigida.nNF = 101;
  CommandResult r =
      Curl(autorizador, "NFeAutorizacao4", EnvioNfceSoap12(AssinarNfce(corrigida.Xml())));
  EXPECT_EQ(CStatDaNota(r.output), "100") << r.output;
}

TEST(AutorizadorNfce, WrongEnvelopeIsASoapFault) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9443);
  ASSERT_TRUE(autorizador.ativo());
  // An empty body is not an envelope and yields a Fault. The SOAP 1.1 namespace yields
  // VersionMismatch.
  CommandResult r = Curl(autorizador, "NFeStatusServico4", "");
  EXPECT_NE(r.output.find("Fault"), std::string::npos) << r.output;
  std::string soap11 = std::regex_replace(std::string(kStatus), std::regex("2003/05/soap-envelope"),
                                          "schemas.xmlsoap.org/soap/envelope/");
  r = Curl(autorizador, "NFeStatusServico4", soap11);
  EXPECT_NE(r.output.find("VersionMismatch"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace tarvik::testutil
