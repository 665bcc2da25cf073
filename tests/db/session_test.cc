// Configured database values reach Firebird whole: a double quote in a path or a
// password neither cuts the value nor adds connection parameters of its own.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <soci/soci.h>

#include "db/database_error.h"
#include "db/ib_database.h"
#include "db/session.h"
#include "testutil/firebird.h"
#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::db {
namespace {

int CountRows(soci::session& session, const std::string& table) {
  int count = -1;
  session << "select count(*) from " + table, soci::into(count);
  return count;
}

// The embedded engine opens a local file; its name holds a double quote (no blank).
TEST(FirebirdConnectTest, DatabaseFileNamedWithADoubleQuote) {
  testutil::TempDir dir;
  std::filesystem::path file = dir / "erp \"loja\" 1.fdb";
  std::filesystem::path quoted = dir / "erp\"loja\"1.fdb";
  testutil::CommandResult created = testutil::RunCommand(
      testutil::source_dir() / "scripts" / "create-erp-db.sh", {quoted.string()}, dir.path());
  ASSERT_EQ(created.status, 0) << created.output;

  std::unique_ptr<soci::session> session =
      OpenSession(quoted.string(), "SYSDBA", "masterkey", "UTF8");
  EXPECT_GT(CountRows(*session, "MOVTO"), 0);
  TIBDatabase database;
  database.DatabaseName = quoted.string();
  database.Params = {"user_name=SYSDBA", "password=masterkey"};
  database.Open();
  EXPECT_GT(CountRows(database.Session(), "MOVTO"), 0);

  // A quote together with a blank has no form in the connect string: refused by name.
  try {
    OpenSession(file.string(), "SYSDBA", "masterkey", "UTF8");
    ADD_FAILURE() << "opened " << file;
  } catch (const EDatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("Database"), std::string::npos) << error.what();
  }
}

// A password that tried to close its own value and add a parameter logged in with
// the part before the quote; now it is refused, and a password that holds a quote
// is the password used.
TEST(FirebirdConnectTest, PasswordsWithADoubleQuote) {
  TARVIK_REQUIRE_FIREBIRD();
  testutil::FirebirdServer fb = *testutil::TestFirebird();
  const std::string name = FirebirdDatabaseName(fb.Host, fb.Port, fb.Database);
  const std::string tries[] = {fb.Password + "\" charset=\"NONE", "\"" + fb.Password};
  for (const std::string& password : tries) {
    SCOPED_TRACE(&password == &tries[0] ? "quote and blank" : "leading quote");
    try {
      OpenSession(name, fb.User, password, "UTF8");
      ADD_FAILURE() << "logged in";
    } catch (const EDatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find("Password"), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).find(fb.Password), std::string::npos);
    }
    TIBDatabase database;
    database.DatabaseName = name;
    database.Params = {"user_name=" + fb.User, "password=" + password};
    EXPECT_THROW(database.Open(), EDatabaseError);
  }

  // A user of our own whose password holds quotes of both kinds.
  std::string user = "TARVIK_ASPAS_" + std::to_string(getpid());
  std::string password = "pa\"ss'w";
  std::unique_ptr<soci::session> admin =
      OpenSession(name, fb.User, fb.Password, "UTF8");
  *admin << "create user " + user + " password 'pa\"ss''w'";
  admin->commit();
  std::string erro;
  try {
    std::unique_ptr<soci::session> session =
        OpenSession(name, user, password, "UTF8");
    int one = 0;
    *session << "select 1 from rdb$database", soci::into(one);
    EXPECT_EQ(one, 1);
  } catch (const EDatabaseError& error) {
    erro = error.what();
  }
  *admin << "drop user " + user;
  admin->commit();
  EXPECT_EQ(erro, "");
}

}  // namespace
}  // namespace tarvik::db
