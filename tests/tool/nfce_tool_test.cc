// tarvik-tool nfce enviar, run as support staff run it: the installation's INI as a
// Windows tool writes it, in a folder with blanks and accents, against the stand-in.
#include <gtest/gtest.h>

#include <regex>

#include "testutil/autorizador_nfce.h"
#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::testutil {
namespace {

namespace fs = std::filesystem;

// Runs enviar twice with the same file: the first run must be authorized and write the nfeProc,
// and the second must get the duplicate rejection from the same authorizer on port 9460.
TEST(NfceToolTest, EnviarPrintsTheProtocolAndWritesTheNfeProc) {
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/nfe_v4.00.xsd");
  TARVIK_REQUIRE(fs::exists("/usr/bin/xmlsec1"), "xmlsec1");
  AutorizadorNfce autorizador(9460);
  ASSERT_TRUE(autorizador.ativo());
  TempDir raiz;
  const fs::path instalacao = raiz / "Instalação Loja 1";
  fs::create_directories(instalacao / "certificados");
  // The certificate is copied under a name with a blank, and the INI names it by a path relative
  // to the installation folder rather than by an absolute path.
  fs::copy_file(pki_nfce() / "a1.pfx", instalacao / "certificados" / "empresa a1.pfx");
  const std::string senha = read_file(pki_nfce() / "a1.senha");
  // Every INI line ends in CR LF, so the tool has to read settings written that way.
  write_file(instalacao / "DudezeRuduz.ini",
             "[NFCe]\r\nAmbiente=2\r\nCertificado=certificados/empresa a1.pfx\r\n"
             "SenhaCertificado=" +
                 senha + "\r\nACAutoridade=" + (pki_nfce() / "ac.pem").string() +
                 "\r\nURLAutorizacao=" + autorizador.Url("NFeAutorizacao4") +
                 "\r\nTempoLimite=20\r\n");
  NotaNfceTeste nota;
  nota.nNF = 70;
  const fs::path arquivo = raiz / "nota de venda.xml";
  write_file(arquivo, AssinarNfce(nota.Xml()));

  CommandResult r =
      RunCommand(tool_binary(), {"nfce", "enviar", arquivo.string(), "--ini", instalacao.string()},
                 raiz.path());
  ASSERT_EQ(r.status, 0) << r.output;
  // The pattern expects the output in this exact order, from the chNFe line to a final nfeProc
  // line. nProt is 13526 followed by ten digits, and dhRecbto carries the -03:00 offset. The
  // nfeProc name is the input's name with -nfeProc appended, so "nota de venda.xml" becomes "nota
  // de venda-nfeProc.xml".
  EXPECT_TRUE(std::regex_search(
      r.output,
      std::regex(
          "^chNFe: " + nota.Chave() +
          "\ncStat: 100\nxMotivo: Autorizado o uso da NF-e\nnProt: 13526[0-9]{10}\n"
          "dhRecbto: [0-9-]{10}T[0-9:]{8}-03:00\nnfeProc: .*nota de venda-nfeProc\\.xml\n$")))
      << r.output;
  const std::string proc = read_file(raiz / "nota de venda-nfeProc.xml");
  // The first 200 characters of the signed file, counted from its <NFe tag, must appear unchanged
  // inside the nfeProc.
  EXPECT_NE(proc.find(read_file(arquivo).substr(read_file(arquivo).find("<NFe"), 200)),
            std::string::npos);
  // The certificate password read from a1.senha must not show up anywhere in the tool's output.
  EXPECT_EQ(r.output.find(senha), std::string::npos);

  // Sent again: the duplicate is printed and the tool says it failed.
  r = RunCommand(tool_binary(), {"nfce", "enviar", arquivo.string(), "--ini", instalacao.string()},
                 raiz.path());
  // A rejected note makes the tool exit with status 1, and it still prints the returned cStat.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("cStat: 204"), std::string::npos) << r.output;
}

TEST(NfceToolTest, EnviarSaysWhenTheResultIsUnknown) {
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/nfe_v4.00.xsd");
  TARVIK_REQUIRE(fs::exists("/usr/bin/xmlsec1"), "xmlsec1");
  AutorizadorNfce autorizador(9460);
  ASSERT_TRUE(autorizador.ativo());
  // The authorizer is told to drop its answer, so the note is sent but the tool never receives a
  // protocol.
  autorizador.Set("Falhas", "DescartarResposta", "1");
  TempDir raiz;
  // This INI sits in the working folder itself and has no Ambiente or TempoLimite lines; the run
  // below passes no --ini.
  write_file(raiz / "DudezeRuduz.ini",
             "[NFCe]\r\nCertificado=" + (pki_nfce() / "a1.pfx").string() +
                 "\r\nSenhaCertificado=" + read_file(pki_nfce() / "a1.senha") +
                 "\r\nACAutoridade=" + (pki_nfce() / "ac.pem").string() +
                 "\r\nURLAutorizacao=" + autorizador.Url("NFeAutorizacao4") + "\r\n");
  NotaNfceTeste nota;
  nota.nNF = 71;
  write_file(raiz / "nota.xml", AssinarNfce(nota.Xml()));
  // The note is named by a path relative to raiz, which is the working folder of the run.
  CommandResult r = RunCommand(tool_binary(), {"nfce", "enviar", "nota.xml"}, raiz.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("resultado desconhecido"), std::string::npos) << r.output;
  // When the result is unknown, no nfeProc may be written next to the note.
  EXPECT_FALSE(fs::exists(raiz / "nota-nfeProc.xml"));
}

}  // namespace
}  // namespace tarvik::testutil
