// Idle sessions lent again: reused for the same settings only, given back without the
// work of the request that used them.
#include "db/session_pool.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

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
  std::unique_ptr<soci::session> primeira = pool.Obter(ChaveDoServidor());
  soci::session* endereco = primeira.get();
  pool.Devolver(ChaveDoServidor(), std::move(primeira));
  std::unique_ptr<soci::session> outra = pool.Obter(ChaveDoServidor("UTF8"));
  EXPECT_NE(outra.get(), endereco);
  std::unique_ptr<soci::session> mesma = pool.Obter(ChaveDoServidor());
  EXPECT_EQ(mesma.get(), endereco);
  // A database that does not open fails at once, pool or not.
  TChaveSessao ausente = ChaveDoServidor();
  ausente.DatabaseName += ".nao-existe";
  EXPECT_THROW(pool.Obter(ausente), EDatabaseError);
}

TEST(TPoolSessoes, WorkNotCommittedDoesNotOutliveTheRequest) {
  TARVIK_REQUIRE_FIREBIRD();
  const testutil::FirebirdServer server = *testutil::TestFirebird();
  TPoolSessoes pool;
  auto open = [&] {
    auto database = std::make_unique<TIBDatabase>();
    database->Pool = &pool;
    database->DatabaseName = ChaveDoServidor().DatabaseName;
    database->Params = {"user_name=" + server.User, "password=" + server.Password};
    database->Open();
    return database;
  };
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

}  // namespace
}  // namespace tarvik::db
