// tarvik-tool sat, run as a process against the SAT emulator.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sat/emulador_fixture.h"
#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::sat::testing {
namespace {

struct Execucao {
  int status;
  std::string out;  // stdout and stderr
};

// `args` are blank-separated words (the test paths have no blanks).
Execucao Tool(const std::string& args) {
  std::vector<std::string> words{"sat"};
  std::istringstream split(args);
  for (std::string word; split >> word;) words.push_back(word);
  testutil::CommandResult result = testutil::RunCommand(
      testutil::tool_binary(), words, std::filesystem::current_path());
  return {result.status, result.output};
}

class SatToolTest : public ::testing::Test {
 protected:
  SatToolTest() { ConfigurarEmulador(dir.path()); }
  ~SatToolTest() override { unsetenv("SAT_EMULADOR_CONFIG"); }
  testutil::TempDir dir;
  const std::string lib = SAT_EMULADOR_LIB;
};

TEST_F(SatToolTest, QueryAndStatus) {
  Execucao run = Tool(lib + " ConsultarSAT");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("codigoDeRetorno: 8000 - SAT em operação."), std::string::npos) << run.out;

  run = Tool(lib + " ConsultarStatusOperacional --ativacao 12345678");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\nNSERIE: 900000001\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nVER_LAYOUT: 0.08\n"), std::string::npos) << run.out;

  run = Tool(lib + " ConsultarStatusOperacional --ativacao errado");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("codigoDeRetorno: 10001"), std::string::npos) << run.out;
}

TEST_F(SatToolTest, SaleThenSessionQueryAndLogs) {
  std::string venda = (dir / "venda.xml").string();
  testutil::write_file(venda, VendaDeTeste(3));
  std::string log = (dir / "PdvSAT.log").string();
  Execucao run = Tool(lib + " EnviarDadosVenda " + venda + " --ativacao 12345678 --log " + log);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("codigoDeRetorno: 6000"), std::string::npos);
  size_t at = run.out.find("\nchave: ");
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(at + 8, 2), "35");
  EXPECT_NE(testutil::read_file(log).find("  Inicio do Envio\r\n"), std::string::npos);

  std::string sessao = run.out.substr(run.out.find("numeroSessao: ") + 14);
  sessao = sessao.substr(0, sessao.find('\n'));
  run = Tool(lib + " ConsultarNumeroSessao " + sessao + " --ativacao 12345678");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("codigoDeRetorno: 6000"), std::string::npos) << run.out;

  run = Tool(lib + " ConsultarNumeroSessao 1 --ativacao 12345678");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("codigoDeRetorno: 11003"), std::string::npos) << run.out;

  std::string logs = (dir / "logs.txt").string();
  run = Tool(lib + " ExtrairLogs " + logs + " --ativacao 12345678");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(testutil::read_file(logs).empty());
}

TEST_F(SatToolTest, UsageAndLibraryErrors) {
  EXPECT_EQ(Tool("").status, 2);
  EXPECT_EQ(Tool(lib + " Desconhecido").status, 2);
  EXPECT_EQ(Tool(lib + " ConsultarNumeroSessao abc").status, 2);
  EXPECT_EQ(Tool(lib + " EnviarDadosVenda").status, 2);
  EXPECT_EQ(Tool(lib + " ConsultarSAT --ativacao").status, 2);
  std::string missing = (dir / "SAT.DLL").string();
  Execucao run = Tool(missing + " ConsultarSAT");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "erro: Arquivo não encontrado: " + missing + "\n");
}

}  // namespace
}  // namespace tarvik::sat::testing
