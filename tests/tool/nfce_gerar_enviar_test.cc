// tarvik-tool nfce gerar then nfce enviar, end to end as support staff would run them: a
// recorded sale of the test ERP database becomes a signed NFC-e, kept in a folder with
// blanks and accents, and the stand-in authority authorizes it over mutual TLS.
#include <gtest/gtest.h>

#include <regex>

#include "cfe/validador_schema.h"
#include "testutil/autorizador_nfce.h"
#include "testutil/instalacao_nfce.h"
#include "testutil/process.h"
#include "testutil/venda_fixture.h"

namespace tarvik::model::testing {
namespace {

namespace fs = std::filesystem;

class NfceGerarEnviarTest : public VendaFixture {};

TEST_F(NfceGerarEnviarTest, ARecordedSaleIsGeneratedAndAuthorized) {
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/procNFe_v4.00.xsd");
  TARVIK_REQUIRE(fs::exists("/usr/bin/xmlsec1"), "xmlsec1");
  testutil::AutorizadorNfce autorizador(9461);
  ASSERT_TRUE(autorizador.ativo());
  CriarEmpresaDoCertificado();

  const fs::path pki = testutil::pki_nfce();
  const fs::path instalacao = dir / "Instalação Loja 1";
  PrepararInstalacaoNfce(instalacao, dir / "IBPTax", autorizador, 41);

  const fs::path notas = dir / "Notas de Março";
  fs::create_directories(notas);
  // Standard output only, as support staff would redirect it to a file; the messages
  // of a failed run come from running it again with them. dhEmi is the machine's local
  // time with the machine's own offset: a till on São Paulo's clock and one on UTC.
  const std::vector<std::string> gerar = {"nfce", "gerar", "152", "--ini", instalacao.string()};
  auto executar_gerar = [&](const std::string& fuso) {
    const std::vector<std::string> ambiente = {"TZ=" + fuso};
    testutil::CommandResult r =
        testutil::RunCommand(testutil::tool_binary(), gerar, notas, std::chrono::seconds(120),
                             testutil::StandardError::kDiscarded, "", ambiente);
    if (r.status != 0)
      r.output =
          testutil::RunCommand(testutil::tool_binary(), gerar, notas, std::chrono::seconds(120),
                               testutil::StandardError::kMerged, "", ambiente)
              .output;
    return r;
  };
  const testutil::CommandResult segunda = executar_gerar("<-03>3");
  ASSERT_EQ(segunda.status, 0) << segunda.output;
  const testutil::CommandResult primeira = executar_gerar("UTC0");
  ASSERT_EQ(primeira.status, 0) << primeira.output;
  EXPECT_TRUE(testutil::CampoXml(segunda.output, "dhEmi").ends_with("-03:00"));
  EXPECT_TRUE(testutil::CampoXml(primeira.output, "dhEmi").ends_with("+00:00"));
  // A preview takes no number: both show the journal's next one, the INI's first.
  EXPECT_EQ(testutil::CampoXml(primeira.output, "nNF"), "41");
  EXPECT_EQ(testutil::CampoXml(segunda.output, "nNF"), "41");
  EXPECT_EQ(testutil::CampoXml(primeira.output, "CNPJ"), testutil::AutorizadorNfce::kCnpj);
  const fs::path arquivo = notas / "venda 152 nº 41.xml";
  testutil::write_file(arquivo, primeira.output);

  const testutil::CommandResult enviar = testutil::RunCommand(
      testutil::tool_binary(), {"nfce", "enviar", arquivo.string(), "--ini", instalacao.string()},
      dir.path(), std::chrono::seconds(120));
  ASSERT_EQ(enviar.status, 0) << enviar.output;
  const std::string chave = primeira.output.substr(primeira.output.find("Id=\"NFe") + 7, 44);
  EXPECT_TRUE(std::regex_search(enviar.output,
                                std::regex("^chNFe: " + chave +
                                           "\ncStat: 100\nxMotivo: Autorizado o uso da NF-e\n"
                                           "nProt: [0-9]{15}\n")))
      << enviar.output;
  EXPECT_EQ(enviar.output.find(testutil::senha_a1()), std::string::npos);

  const fs::path proc = notas / "venda 152 nº 41-nfeProc.xml";
  ASSERT_TRUE(fs::exists(proc)) << enviar.output;
  const std::string texto = testutil::read_file(proc);
  EXPECT_NE(texto.find(primeira.output.substr(primeira.output.find("<NFe"))), std::string::npos);
  EXPECT_EQ(testutil::CampoXml(texto, "cStat"), "100");
  const cfe::ResultadoValidacao r = cfe::ValidarSchema(
      texto, (testutil::data_dir() / "nfe/xsd/derived/procNFe_v4.00.xsd").string());
  EXPECT_TRUE(r.valido) << (r.mensagens.empty() ? "" : r.mensagens.front()) << "\n" << texto;
  const testutil::CommandResult v =
      testutil::RunCommand("/usr/bin/xmlsec1",
                           {"--verify", "--id-attr:Id", "infNFe", "--trusted-pem",
                            (pki / "ac.pem").string(), proc.string()},
                           dir.path());
  EXPECT_EQ(v.status, 0) << v.output;
}

}  // namespace
}  // namespace tarvik::model::testing
