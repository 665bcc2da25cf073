// The Firebird root of scripts/firebird-compartilhado.sh: the embedded engines of two
// processes given it as FIREBIRD open one database file at once, as the run command's
// service and isql-fb do.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil/esperar.h"
#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::db {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kIsql = "/usr/bin/isql-fb";

// isql-fb on `banco` with the database's own character set, as the service connects.
std::vector<std::string> Isql(const std::filesystem::path& banco) {
  return {"-q", "-ch", "WIN1252", "-u", "SYSDBA", banco.string()};
}

// What isql-fb prints for `sql`, run to its end.
std::string Consultar(const std::filesystem::path& banco, const std::string& sql,
                      const std::vector<std::string>& ambiente) {
  testutil::ChildProcess isql(kIsql, Isql(banco), banco.parent_path(),
                              testutil::StandardError::kMerged, ambiente);
  isql.WriteInput(sql);
  isql.CloseInput();
  isql.Wait(60s);
  return isql.ReadOutput(0ms);
}

TEST(FirebirdCompartilhadoTest, TwoProcessesOpenOneDatabaseFileAtOnce) {
  TARVIK_REQUIRE(std::filesystem::exists(kIsql), kIsql.string());
  testutil::TempDir dir;
  const auto raiz = dir / "firebird";
  const auto banco = dir / "erp.fdb";
  const testutil::CommandResult feita =
      testutil::RunCommand(testutil::source_dir() / "scripts" / "firebird-compartilhado.sh",
                           {raiz.string()}, dir.path());
  ASSERT_EQ(feita.status, 0) << feita.output;
  const std::vector<std::string> compartilhado = {"FIREBIRD=" + raiz.string()};

  // Created under it, as the run command creates its database.
  testutil::ChildProcess criar(testutil::source_dir() / "scripts" / "create-erp-db.sh",
                               {banco.string()}, dir.path(), testutil::StandardError::kMerged,
                               compartilhado);
  ASSERT_EQ(criar.Wait(120s), 0) << criar.ReadOutput(0ms);

  // One process keeps the file open...
  testutil::ChildProcess aberto(kIsql, Isql(banco), dir.path(), testutil::StandardError::kMerged,
                                compartilhado);
  aberto.WriteInput("SELECT 'ABERTO' || '!' FROM RDB$DATABASE;\n");
  std::string saida;
  ASSERT_TRUE(testutil::EsperarAte(
      [&] { return (saida += aberto.ReadOutput(0ms)).find("ABERTO!") != std::string::npos; }, 60s))
      << saida;

  // ...while another reads it, text in the database's character set (WIN1252).
  const std::string sql =
      "SELECT 'VENDA ' || CODIGO || ': ' || OBSERV1 FROM MOVTO "
      "WHERE CODIGO = 152;\n";
  const std::string lida = Consultar(banco, sql, compartilhado);
  EXPECT_NE(lida.find("VENDA 152: Obrigado pela prefer\xEAncia"), std::string::npos) << lida;

  // The engine as installed would not share it.
  const std::string recusada = Consultar(banco, sql, {});
  EXPECT_NE(recusada.find("incompatible with current"), std::string::npos) << recusada;

  aberto.CloseInput();
  EXPECT_EQ(aberto.Wait(60s), 0);
}

}  // namespace
}  // namespace tarvik::db
