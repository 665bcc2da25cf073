// tarvik-tool gerar, run as support staff run it: in a folder with DudezeRuduz.ini.
#include <gtest/gtest.h>

#include "testutil/venda_fixture.h"
#include "testutil/firebird.h"
#include "testutil/process.h"

namespace tarvik::model::testing {
namespace {

class GerarToolTest : public VendaFixture {
 protected:
  // Runs in the fixture folder, where the tool reads DudezeRuduz.ini; the remaining RunCommand
  // arguments keep their defaults.
  testutil::CommandResult Gerar(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"gerar"};
    all.insert(all.end(), args.begin(), args.end());
    return testutil::RunCommand(testutil::tool_binary(), all, dir.path());
  }
};

TEST_F(GerarToolTest, PrintsTheSaleXmlOfASeedSale) {
  // Sale 152 uses the INI's company, and 155 and 156 pass --empresa; each output must equal its
  // expected fixture byte for byte.
  for (const auto& [codmov, empresa] :
       std::vector<std::pair<int, std::string>>{{152, ""}, {155, "2"}, {156, "3"}}) {
    std::vector<std::string> args = {std::to_string(codmov)};
    if (!empresa.empty()) args.insert(args.end(), {"--empresa", empresa});
    const testutil::CommandResult result = Gerar(args);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, testutil::read_file(VendaEsperada(codmov))) << codmov;
  }
  // Nothing was sent: the log shows the library loaded and released, no command.
  const std::string log = testutil::read_file(dir / "PdvSAT.log");
  EXPECT_NE(log.find("PdvSAT.Inicializado"), std::string::npos);
  EXPECT_EQ(log.find("NumeroSessao"), std::string::npos);
}

TEST_F(GerarToolTest, ReportsBadInput) {
  // Status 2 marks a malformed command line (no code, a non-number, two codes); status 1 marks one
  // that parses but fails (unknown sale, non-integer company).
  struct Caso {
    std::vector<std::string> args;
    int status;
    const char* texto;
  } casos[] = {
      {{}, 2, "uso: tarvik-tool gerar"},
      {{"abc"}, 2, "uso: tarvik-tool gerar"},
      {{"152", "153"}, 2, "uso: tarvik-tool gerar"},
      {{"999999"}, 1, "venda não encontrada: 999999"},
      {{"152", "--empresa", "x1"}, 1, "'x1' não é um valor inteiro válido"},
  };
  for (const Caso& caso : casos) {
    const testutil::CommandResult result = Gerar(caso.args);
    EXPECT_EQ(result.status, caso.status) << result.output;
    EXPECT_NE(result.output.find(caso.texto), std::string::npos) << result.output;
  }
}

TEST_F(GerarToolTest, WithoutIniTheDatabaseErrorIsReported) {
  // SetUp wrote the INI; once it is removed, the tool has no database settings and reports "erro:"
  // with status 1.
  std::filesystem::remove(dir / "DudezeRuduz.ini");
  const testutil::CommandResult result = Gerar({"152"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("erro:"), std::string::npos) << result.output;
}

TEST_F(GerarToolTest, ALongQuotedSignatureReachesTheSaleWhole) {
  // A real application signature is 344 Base64 characters; Windows tools quote values.
  std::string assinatura;
  // 344 = 43 × 8, so the eight-character pattern repeats exactly 43 times, and each of its
  // characters is a Base64 character.
  for (int i = 0; i < 344; ++i) assinatura += "AZaz09+/"[i % 8];
  // Both values are quoted; the check below requires signAC to hold the signature without quotes
  // and uncut.
  EscreverIni("Assinatura=\"" + assinatura + "\"\r\nImpressao=\"N\"\r\n");
  const testutil::CommandResult result = Gerar({"152"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("<signAC>" + assinatura + "</signAC>"), std::string::npos)
      << result.output;
}

}  // namespace
}  // namespace tarvik::model::testing
