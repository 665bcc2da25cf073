// Idle sessions lent again: reused for the same settings only, given back without the
// work of the request that used them, with the statements prepared on them; a session
// whose server stopped answering is dropped with its statements.
#include "db/session_pool.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/data_set.h"
#include "db/database_error.h"
#include "db/ib_database.h"
#include "db/session.h"
#include "testutil/firebird.h"
#include "testutil/paths.h"

namespace tarvik::db {
namespace {

TChaveSessao ChaveDoServidor(const std::string& charset = "WIN1252") {
  const testutil::FirebirdServer server = *testutil::TestFirebird();
  return {FirebirdDatabaseName(server.Host, server.Port, server.Database), server.User,
          server.Password, charset};
}

TEST(TPoolSessoes, ReusesOnlyForTheSameSettings) {
  TARVIK_REQUIRE_FIREBIRD();
  TPoolSessoes pool;
  std::unique_ptr<TSessao> primeira = pool.Obter(ChaveDoServidor());
  TSessao* endereco = primeira.get();
  pool.Devolver(ChaveDoServidor(), std::move(primeira));
  std::unique_ptr<TSessao> outra = pool.Obter(ChaveDoServidor("UTF8"));
  EXPECT_NE(outra.get(), endereco);
  std::unique_ptr<TSessao> mesma = pool.Obter(ChaveDoServidor());
  EXPECT_EQ(mesma.get(), endereco);
  // A database that does not open fails at once, pool or not.
  TChaveSessao ausente = ChaveDoServidor();
  ausente.DatabaseName += ".nao-existe";
  EXPECT_THROW(pool.Obter(ausente), EDatabaseError);
}

// A request's database, its session lent by `pool`.
std::unique_ptr<TIBDatabase> AbrirBanco(TPoolSessoes& pool) {
  const testutil::FirebirdServer server = *testutil::TestFirebird();
  auto database = std::make_unique<TIBDatabase>();
  database->Pool = &pool;
  database->DatabaseName = ChaveDoServidor().DatabaseName;
  database->Params = {"user_name=" + server.User, "password=" + server.Password};
  database->Open();
  return database;
}

// A session already opened (the request's connection test) serves the database that
// would open the same one; any other goes back to the pool.
TEST(TPoolSessoes, ADatabaseTakesASessionOpenedByItsOwnKey) {
  TARVIK_REQUIRE_FIREBIRD();
  const testutil::FirebirdServer server = *testutil::TestFirebird();
  const TChaveSessao chave = ChaveDoServidor();
  TChaveSessao sem_porta = chave;
  sem_porta.DatabaseName = FirebirdDatabaseName(server.Host, "", server.Database);
  TChaveSessao porta_3050 = sem_porta;
  porta_3050.DatabaseName = FirebirdDatabaseName(server.Host, "3050", server.Database);
  struct Caso {
    const char* what;
    TChaveSessao de;    // the key the session was opened by
    std::string banco;  // the database's name
    bool serve;
  };
  std::vector<Caso> casos = {
      {"same key", chave, chave.DatabaseName, true},
      {"another character set", ChaveDoServidor("UTF8"), chave.DatabaseName, false},
      {"another user", TChaveSessao{chave.DatabaseName, "OUTRO", chave.Password, chave.Charset},
       chave.DatabaseName, false},
  };
  if (server.Port == "3050" || server.Port.empty())
    casos.push_back({"the default port named", porta_3050, sem_porta.DatabaseName, true});
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.what);
    TPoolSessoes pool;
    // Opened by `chave` and handed over as `de`'s: the database goes by the key alone.
    std::unique_ptr<TSessao> sessao = pool.Obter(chave);
    TSessao* endereco = sessao.get();
    TIBDatabase database;
    database.Pool = &pool;
    database.DatabaseName = caso.banco;
    database.Params = {"user_name=" + server.User, "password=" + server.Password};
    database.Open(std::move(sessao), caso.de);
    EXPECT_EQ(&database.Sessao() == endereco, caso.serve);
    TDataSet consulta(database);
    consulta.SetSQL({"SELECT 1 AS UM FROM RDB$DATABASE"});
    consulta.Open();
    EXPECT_EQ(consulta.FieldByName("UM").AsInteger(), 1);
    if (!caso.serve) {
      EXPECT_EQ(pool.Obter(caso.de).get(), endereco);  // given back
    }
  }
}

TEST(TPoolSessoes, WorkNotCommittedDoesNotOutliveTheRequest) {
  TARVIK_REQUIRE_FIREBIRD();
  TPoolSessoes pool;
  auto open = [&] { return AbrirBanco(pool); };
  {
    auto database = open();
    TIBTransaction transaction(*database);
    transaction.StartTransaction();
    database->Session() << "UPDATE PARAMETROS SET MARGEM_ESQUERDA = 99";
  }  // the request ends without committing
  auto database = open();
  int margem = 0;
  database->Session() << "SELECT MAX(MARGEM_ESQUERDA) FROM PARAMETROS", soci::into(margem);
  EXPECT_NE(margem, 99);
}

// The sale's code of each row of MOVTO read through `sql` with :CODIGO = `codigo`.
std::vector<int32_t> Codigos(TIBDatabase& database, const std::string& sql, int64_t codigo) {
  TDataSet movto(database);
  movto.SetSQL({sql});
  movto.ParamByName("CODIGO").SetAsInteger(codigo);
  movto.Open();
  std::vector<int32_t> codigos;
  for (; !movto.Eof(); movto.Next()) codigos.push_back(movto.FieldByName("CODIGO").AsInteger());
  return codigos;
}

constexpr char kPorCodigo[] = "SELECT CODIGO FROM MOVTO WHERE CODIGO = :CODIGO";

TEST(TPoolSessoes, TheNextRequestRunsTheStatementsPreparedByTheLast) {
  TARVIK_REQUIRE_FIREBIRD();
  TPoolSessoes pool;
  TSessao* sessao = nullptr;
  for (int64_t codigo : {160, 159, 999999999}) {
    SCOPED_TRACE(codigo);
    auto database = AbrirBanco(pool);
    TIBTransaction transaction(*database);
    transaction.StartTransaction();
    if (sessao) {
      EXPECT_EQ(&database->Sessao(), sessao);
    }
    sessao = &database->Sessao();
    // Each request reads its own sale through the one statement prepared.
    std::vector<int32_t> esperado;
    if (codigo != 999999999) esperado.push_back(static_cast<int32_t>(codigo));
    EXPECT_EQ(Codigos(*database, kPorCodigo, codigo), esperado);
    EXPECT_EQ(sessao->Preparacoes(), 1u);
    // ...in the transaction StartTransaction asks for, on a lent session too.
    std::string isolamento;
    database->Session() << "SELECT RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL') FROM RDB$DATABASE",
        soci::into(isolamento);
    EXPECT_EQ(isolamento, "READ COMMITTED");
    transaction.Commit();
  }
  // Values that bind otherwise (a null, a text) have statements of their own, each
  // run again as well.
  auto database = AbrirBanco(pool);
  TDataSet movto(*database);
  movto.SetSQL({kPorCodigo});
  const struct {
    std::optional<std::string> codigo;
    size_t linhas, preparacoes;
  } casos[] = {{std::nullopt, 0, 2}, {"160", 1, 3}, {std::nullopt, 0, 3}, {"159", 1, 3}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.codigo.value_or("null"));
    movto.Close();
    if (caso.codigo)
      movto.ParamByName("CODIGO").SetAsString(*caso.codigo);
    else
      movto.ParamByName("CODIGO").Clear();
    movto.Open();
    EXPECT_EQ(movto.RecordCount(), caso.linhas);
    EXPECT_EQ(database->Sessao().Preparacoes(), caso.preparacoes);
  }
  EXPECT_EQ(Codigos(*database, kPorCodigo, 160), std::vector<int32_t>{160});
  EXPECT_EQ(database->Sessao().ComandosGuardados(), 3u);
}

TEST(TPoolSessoes, AStatementWhoseRunFailedIsPreparedAnew) {
  TARVIK_REQUIRE_FIREBIRD();
  TPoolSessoes pool;
  auto database = AbrirBanco(pool);
  TDataSet divisao(*database);
  divisao.SetSQL({"SELECT 10 / CAST(:D AS INTEGER) AS Q FROM RDB$DATABASE"});
  divisao.ParamByName("D").SetAsInteger(0);
  EXPECT_THROW(divisao.Open(), EDatabaseError);
  EXPECT_EQ(database->Sessao().ComandosGuardados(), 0u);
  divisao.ParamByName("D").SetAsInteger(5);
  divisao.Open();
  EXPECT_EQ(divisao.FieldByName("Q").AsInteger(), 2);
  EXPECT_EQ(database->Sessao().Preparacoes(), 2u);
}

TEST(TPoolSessoes, ASessionThatBrokeIsNotLentAgainNorItsStatements) {
  TARVIK_REQUIRE_FIREBIRD();
  const testutil::FirebirdServer server = *testutil::TestFirebird();
  TPoolSessoes pool;
  TSessao* quebrada = nullptr;
  {
    auto database = AbrirBanco(pool);
    EXPECT_EQ(Codigos(*database, kPorCodigo, 160), std::vector<int32_t>{160});
    quebrada = &database->Sessao();
    int64_t anexo = 0;
    database->Session() << "SELECT CURRENT_CONNECTION FROM RDB$DATABASE", soci::into(anexo);
    database->Close();  // back to the pool, its statement with it
    // The server ends the attachment while it waits in the pool.
    std::unique_ptr<soci::session> admin =
        OpenSession(ChaveDoServidor().DatabaseName, server.User, server.Password, "UTF8");
    *admin << "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + std::to_string(anexo);
    admin->commit();
  }
  auto database = AbrirBanco(pool);
  // A new session (the old one's address may be reused: its count tells them apart).
  EXPECT_EQ(database->Sessao().Preparacoes(), 0u) << (&database->Sessao() == quebrada);
  EXPECT_EQ(Codigos(*database, kPorCodigo, 159), std::vector<int32_t>{159});
  EXPECT_EQ(database->Sessao().Preparacoes(), 1u);
}

}  // namespace
}  // namespace tarvik::db
