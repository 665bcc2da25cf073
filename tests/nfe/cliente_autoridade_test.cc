// The authority client against the stand-in: authorization with the nfeProc, consultation,
// status, and how a call ends when the authority is slow, drops the answer or is down.
#include "nfe/cliente_autoridade.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/exceptions.h"
#include "nfe/assinatura.h"
#include "nfe/certificado_a1.h"
#include "nfe/chave.h"
#include "nfe/nfe_proc.h"
#include "nfe/nfe_reader.h"
#include "nfe/qrcode.h"
#include "testutil/autorizador_nfce.h"
#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::testutil {
namespace {

namespace fs = std::filesystem;
using nfe::TDesfecho;

// Here xmllint takes curl's place, because the client under test does the sending and xmllint
// validates the composed nfeProc against its schema.
#define REQUIRE_AUTORIZADOR()                                                      \
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/nfe_v4.00.xsd");                            \
  TARVIK_REQUIRE(fs::exists("/usr/bin/xmlsec1") && fs::exists("/usr/bin/xmllint"), \
                 "xmlsec1 and xmllint")

model::TConfigNfce Config(const AutorizadorNfce& autorizador, const std::string& pfx = "a1.pfx") {
  const fs::path pki = pki_nfce();
  model::TConfigNfce c;
  c.Certificado = (pki / pfx).string();
  c.SenhaCertificado = read_file(pki / "a1.senha");
  c.ACAutoridade = (pki / "ac.pem").string();
  c.URLAutorizacao = autorizador.Url("NFeAutorizacao4");
  c.URLConsulta = autorizador.Url("NFeConsultaProtocolo4");
  c.URLStatus = autorizador.Url("NFeStatusServico4");
  c.TempoLimite = 3;
  return c;
}

// A default test note with only nNF set, signed by the test signer.
std::string Assinada(long long nNF) {
  NotaNfceTeste nota;
  nota.nNF = nNF;
  return AssinarNfce(nota.Xml());
}

TEST(ClienteAutoridade, AuthorizesAndComposesTheNfeProcFromTheBytesExchanged) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9450);
  ASSERT_TRUE(autorizador.ativo());
  // The legacy-encrypted A1 needs OpenSSL's legacy provider.
  nfe::TClienteAutoridade cliente(Config(autorizador, "a1-legado.pfx"));
  const std::string nfe = Assinada(20);
  auto r = cliente.Autorizar(nfe);
  ASSERT_TRUE(r.Ok()) << r.erro;
  ASSERT_TRUE(r.retorno.ret.protNFe);
  const nfe::TProtNFe& prot = *r.retorno.ret.protNFe;
  // The lot answers 104 and the note 100. A 28-character digVal is the Base64 form of a 20-byte
  // SHA-1 digest (ceil(20/3) × 4 = 28).
  EXPECT_EQ(r.retorno.ret.cStat, 104);
  EXPECT_EQ(prot.cStat, 100);
  EXPECT_EQ(prot.nProt.size(), 15u);
  EXPECT_EQ(prot.digVal.size(), 28u);

  // The nfeProc must be exactly the NFe text as sent followed by the protNFe text as received,
  // with nothing re-serialized. That is why the signature inside it still verifies below.
  const std::string& proc = r.retorno.nfeProc;
  EXPECT_EQ(proc, "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
                      nfe::TextoDaNFe(nfe) + prot.texto + "</nfeProc>");
  EXPECT_EQ(prot.texto.rfind("<protNFe versao=\"4.00\"><infProt>", 0), 0u) << prot.texto;
  TempDir pasta;
  write_file(pasta / "proc.xml", proc);
  // xmllint checks the nfeProc against the procNFe schema. xmlsec1 then verifies the NFe signature
  // inside it, taking the Id attribute of infNFe as the reference target.
  CommandResult valida = RunCommand(
      "/usr/bin/xmllint",
      {"--noout", "--schema", (data_dir() / "nfe/xsd/derived/procNFe_v4.00.xsd").string(),
       (pasta / "proc.xml").string()},
      pasta.path());
  EXPECT_EQ(valida.status, 0) << valida.output;
  CommandResult assinatura =
      RunCommand("/usr/bin/xmlsec1",
                 {"--verify", "--trusted-pem", (pki_nfce() / "ac.pem").string(), "--id-attr:Id",
                  "infNFe", (pasta / "proc.xml").string()},
                 pasta.path());
  EXPECT_EQ(assinatura.status, 0) << assinatura.output;

  // Consulting the key returns the same nProt and the same protNFe bytes as the authorization
  // answer.
  auto consulta = cliente.Consultar(prot.chNFe);
  ASSERT_TRUE(consulta.Ok()) << consulta.erro;
  EXPECT_EQ(consulta.retorno.cStat, 100);
  ASSERT_TRUE(consulta.retorno.protNFe);
  EXPECT_EQ(consulta.retorno.protNFe->nProt, prot.nProt);
  EXPECT_EQ(consulta.retorno.protNFe->texto, prot.texto);

  // A key that was never sent is still a successful call, with cStat 217 and no protNFe. Ok()
  // reflects the exchange, not the note's status.
  NotaNfceTeste nunca_enviada;
  nunca_enviada.nNF = 21;
  auto desconhecida = cliente.Consultar(nunca_enviada.Chave());
  ASSERT_TRUE(desconhecida.Ok()) << desconhecida.erro;
  EXPECT_EQ(desconhecida.retorno.cStat, 217);
  EXPECT_FALSE(desconhecida.retorno.protNFe);
}

TEST(ClienteAutoridade, StatusFollowsTheServiceSwitch) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9450);
  ASSERT_TRUE(autorizador.ativo());
  nfe::TClienteAutoridade cliente(Config(autorizador));
  auto r = cliente.Status();
  ASSERT_TRUE(r.Ok()) << r.erro;
  EXPECT_EQ(r.retorno.cStat, 107);
  // Setting ForaDoAr to a code makes the status service answer that code. An authorization then
  // gets the same code at lot level and no protNFe, while the call itself still succeeds.
  autorizador.Set("Falhas", "ForaDoAr", "108");
  r = cliente.Status();
  ASSERT_TRUE(r.Ok()) << r.erro;
  EXPECT_EQ(r.retorno.cStat, 108);
  auto envio = cliente.Autorizar(Assinada(30));
  ASSERT_TRUE(envio.Ok()) << envio.erro;
  EXPECT_EQ(envio.retorno.ret.cStat, 108);
  EXPECT_FALSE(envio.retorno.ret.protNFe);
}

TEST(ClienteAutoridade, SlowAuthorityIsAnUnknownResultWithinTheLimit) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9450);
  ASSERT_TRUE(autorizador.ativo());
  nfe::TClienteAutoridade cliente(Config(autorizador));  // TempoLimite 3 s
  autorizador.Set("Falhas", "AtrasoMs", "8000");
  const auto inicio = std::chrono::steady_clock::now();
  auto r = cliente.Autorizar(Assinada(40));
  const auto decorrido = std::chrono::steady_clock::now() - inicio;
  EXPECT_EQ(r.desfecho, TDesfecho::Incerta) << r.erro;
  EXPECT_FALSE(r.erro.empty());
  EXPECT_LT(decorrido, std::chrono::seconds(7));
}

TEST(ClienteAutoridade, DroppedAnswerIsUnknownAndTheConsultationFindsTheNote) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9450);
  ASSERT_TRUE(autorizador.ativo());
  nfe::TClienteAutoridade cliente(Config(autorizador));
  autorizador.Set("Falhas", "Servicos", "NFeAutorizacao4");
  autorizador.Set("Falhas", "DescartarResposta", "1");
  NotaNfceTeste nota;
  nota.nNF = 50;
  auto r = cliente.Autorizar(AssinarNfce(nota.Xml()));
  EXPECT_EQ(r.desfecho, TDesfecho::Incerta) << r.erro;
  auto consulta = cliente.Consultar(nota.Chave());
  ASSERT_TRUE(consulta.Ok()) << consulta.erro;
  EXPECT_EQ(consulta.retorno.cStat, 100);
  ASSERT_TRUE(consulta.retorno.protNFe);
  EXPECT_EQ(consulta.retorno.protNFe->chNFe, nota.Chave());
}

TEST(ClienteAutoridade, RefusedConnectionIsNotSent) {
  REQUIRE_AUTORIZADOR();
  // A port of its own: while its port is closed, no other test's stand-in may take it.
  AutorizadorNfce autorizador(9490);
  ASSERT_TRUE(autorizador.ativo());
  nfe::TClienteAutoridade cliente(Config(autorizador));
  autorizador.Set("Falhas", "ForaDoAr", "recusar");
  std::this_thread::sleep_for(std::chrono::seconds(1));  // it polls its INI every 200 ms
  NotaNfceTeste nota;
  nota.nNF = 60;
  auto r = cliente.Autorizar(AssinarNfce(nota.Xml()));
  EXPECT_EQ(r.desfecho, TDesfecho::NaoEnviada) << r.erro;
  autorizador.Set("Falhas", "ForaDoAr", "");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  auto consulta = cliente.Consultar(nota.Chave());
  ASSERT_TRUE(consulta.Ok()) << consulta.erro;
  EXPECT_EQ(consulta.retorno.cStat, 217);  // nothing reached it
}

TEST(ClienteAutoridade, ServerOfAnotherCaIsNotTrusted) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9450);
  ASSERT_TRUE(autorizador.ativo());
  model::TConfigNfce c = Config(autorizador);
  // The trusted CA is replaced by a foreign one, so the server's certificate fails verification.
  // The call ends as NaoEnviada with an error message.
  c.ACAutoridade = (pki_nfce() / "ac-estranha.pem").string();
  nfe::TClienteAutoridade cliente(c);
  auto r = cliente.Status();
  EXPECT_EQ(r.desfecho, TDesfecho::NaoEnviada) << r.erro;
  EXPECT_FALSE(r.erro.empty());
}

// The note read, given its QR code and signed by the nfe writer's own code, then sent by
// the client: the stand-in's schema, signature, key and QR checks agree with that code,
// online and in offline contingency.
TEST(ClienteAutoridade, NotesSignedByTheWriterAreAuthorized) {
  REQUIRE_AUTORIZADOR();
  AutorizadorNfce autorizador(9450);
  ASSERT_TRUE(autorizador.ativo());
  model::TConfigNfce c = Config(autorizador);
  nfe::TClienteAutoridade cliente(c);
  // The certificate is loaded here as well, so the writer's code can compute the QR code and sign
  // with it.
  nfe::TCertificadoA1 a1 = nfe::TCertificadoA1::Carregar(c.Certificado, senha_a1());
  const nfe::TParametrosQrCode qr{"https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode",
                                  "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta",
                                  AutorizadorNfce::kIdToken, AutorizadorNfce::kCsc};
  for (int tpEmis : {1, 9}) {
    SCOPED_TRACE(tpEmis);
    NotaNfceTeste modelo;
    modelo.nNF = 90 + tpEmis;
    // The test note is read back into a TNFe. tpEmis 9 also needs dhCont and xJust, and the key
    // must be filled again because tpEmis is part of it.
    nfe::TNFe nota = nfe::LerNFe(AssinarNfce(modelo.Xml()));
    nota.ide.tpEmis = tpEmis;
    if (tpEmis == 9) {
      nota.ide.dhCont = nota.ide.dhEmi;
      nota.ide.xJust = "Sem comunicação com a SEFAZ";
    }
    // The order matters. The key comes first, because the QR code embeds it, then infNFeSupl, and
    // signing comes last so that the signed infNFe carries the final key.
    const std::string chave = nfe::PreencherChave(nota);
    nfe::PreencherInfNFeSupl(nota, qr, a1);
    auto r = cliente.Autorizar(nfe::AssinarNFe(nota, a1));
    ASSERT_TRUE(r.Ok()) << r.erro;
    ASSERT_TRUE(r.retorno.ret.protNFe) << r.retorno.ret.cStat << " " << r.retorno.ret.xMotivo;
    EXPECT_EQ(r.retorno.ret.protNFe->cStat, 100) << r.retorno.ret.protNFe->xMotivo;
    EXPECT_EQ(r.retorno.ret.protNFe->chNFe, chave);
  }
}

// The form a Schannel client takes: reopened with its password it is the same
// certificate, and its ciphers are ones every Windows reads.
TEST(ClienteAutoridade, TheTlsPkcs12HoldsTheSameCertificateUnderTripleDes) {
  const fs::path pki = pki_nfce();
  TARVIK_REQUIRE(fs::exists(pki / "a1.pfx"), "test PKI");
  nfe::TCertificadoA1 a1 = nfe::TCertificadoA1::Carregar((pki / "a1.pfx").string(), senha_a1());
  TempDir dir;
  const fs::path copia = dir / "cópia do A1.pfx";
  const std::string senha = "9f2c senha descartável";
  // The copy is written under a name with spaces and non-ASCII characters. Reopened with its
  // password, it must give the same certificate and identical RSA-SHA1 signatures, and a wrong
  // password must throw EPdvException.
  write_file(copia, a1.Pkcs12(senha));

  nfe::TCertificadoA1 reaberto = nfe::TCertificadoA1::Carregar(copia.string(), senha);
  EXPECT_EQ(reaberto.CertificadoBase64(), a1.CertificadoBase64());
  EXPECT_EQ(reaberto.AssinarRsaSha1("dados"), a1.AssinarRsaSha1("dados"));
  EXPECT_THROW(nfe::TCertificadoA1::Carregar(copia.string(), "outra"), base::EPdvException);

  // openssl pkcs12 -info lists the encryption algorithms of the copy. Triple DES must appear and
  // AES must not.
  CommandResult info = RunCommand(
      "/usr/bin/openssl",
      {"pkcs12", "-in", copia.string(), "-info", "-noout", "-passin", "pass:" + senha}, dir.path());
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("pbeWithSHA1And3-KeyTripleDES-CBC"), std::string::npos) << info.output;
  EXPECT_EQ(info.output.find("AES"), std::string::npos) << info.output;
}

TEST(ClienteAutoridade, WrongPasswordIsReportedWithoutThePassword) {
  const fs::path pki = pki_nfce();
  TARVIK_REQUIRE(fs::exists(pki / "a1.pfx"), "test PKI");
  // Only the certificate path and a wrong password are set. The constructor must throw, and its
  // message must name the file but never the password.
  model::TConfigNfce c;
  c.Certificado = (pki / "a1.pfx").string();
  c.SenhaCertificado = "Senha Errada 987";
  try {
    nfe::TClienteAutoridade cliente(c);
    FAIL() << "opened with a wrong password";
  } catch (const base::EPdvException& e) {
    EXPECT_EQ(std::string(e.what()).find("Senha Errada 987"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("a1.pfx"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace tarvik::testutil
