/*
 * Tests SetupConnection with INI files written to a temporary folder. It checks the parameter
 * lines and [Sat] fields each file yields, and the result text when a value fails to convert or
 * the file is absent. It also checks that Connect throws without the file, that TConnection's
 * parameters act as a case-insensitive named list, and how FirebirdDatabaseName joins server, port
 * and path.
 */
#include "model/connection.h"

#include <gtest/gtest.h>

#include "db/session.h"
#include "testutil/paths.h"

namespace tarvik::model {
namespace {

using testutil::TempDir;
using testutil::write_file;

// What the [Sat] keys of an INI give.
struct Sat {
  // Mirrors the TConfigSat fields checked below. An Empresa of 0 is the struct default, which
  // remains when the conversion fails.
  std::string Modelo, Dll2, Dll;
  int32_t Empresa = 0;
  bool Impressao = false;
  std::string Impressora, Assinatura;
};

// name labels the case in SCOPED_TRACE, ini is the file's text, result is SetupConnection's
// answer, and params is Params() in its exact order.
struct IniCase {
  const char* name;
  const char* ini;
  const char* result;
  std::vector<std::string> params;
  Sat expected;
};

TEST(SetupConnection, ReadsTheKeysOfTheIniFile) {
  // The second case shows section and key names match in any case while the value "s" still leaves
  // Impressao false. The fourth stops at Empresa=1a, so Impressao, Impressora and Assinatura keep
  // their defaults. The last shows lines without '=' and an unclosed header are skipped, and " 12"
  // converts to 12.
  const IniCase cases[] = {
      {"all keys",
       "[Banco de Dados]\nDriverID=FB\nDatabase=C:\\ERP\\LUDRA.FDB\nUser_name=SYSDBA\n"
       "Password=segredo\nPort=3050\nServer=servidor\n"
       "[Sat]\nModelo=1\nDll2=/opt/sat2.so\nDll=/opt/sat.so\nEmpresa=7\nImpressao=S\n"
       "Impressora=Bobina\nAssinatura=ABC\n",
       "OK",
       {"DriverID=FB", "Database=C:\\ERP\\LUDRA.FDB", "User_name=SYSDBA", "Password=segredo",
        "Port=3050", "Server=servidor"},
       {"1", "/opt/sat2.so", "/opt/sat.so", 7, true, "Bobina", "ABC"}},
      {"lower-case s leaves printing off, names in any case",
       "[BANCO DE DADOS]\nDATABASE=/db.fdb\n[sat]\nimpressao=s\n",
       "OK",
       {"Database=/db.fdb", "Port=", "Server="},
       {"", "", "", 1, false, "", ""}},
      {"missing password, port and server: empty password, empty lines appended",
       "[Banco de Dados]\nDatabase=/db.fdb\nUser_name=SYSDBA\n",
       "OK",
       {"Database=/db.fdb", "User_name=SYSDBA", "Port=", "Server="},
       {"", "", "", 1, false, "", ""}},
      {"non-numeric Empresa stops the read; keys before it stay",
       "[Banco de Dados]\nDatabase=/db.fdb\nServer=h\n[Sat]\nModelo=2\nDll=/s.so\n"
       "Empresa=1a\nImpressao=S\nImpressora=P\nAssinatura=X\n",
       "Erro ao configurar banco: '1a' não é um valor inteiro válido",
       {"Database=/db.fdb", "Port=", "Server=h"},
       {"2", "", "/s.so", 0, false, "", ""}},
      {"garbage lines are skipped",
       "\x01\x02 lixo\n[Banco de Dados\nsem igual\n[Banco de Dados]\nDatabase=/db.fdb\n"
       "[Sat]\nEmpresa= 12\n",
       "OK",
       {"Database=/db.fdb", "Port=", "Server="},
       {"", "", "", 12, false, "", ""}},
  };
  // Each case gets a fresh folder, connection and config, so no values carry over between cases.
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "DudezeRuduz.ini", c.ini);
    TConnection connection;
    TConfiguracao config;
    // An absent Empresa gives 1 from ReadString's default, as the second and third cases expect.
    EXPECT_EQ(SetupConnection(connection, config, dir.path()), c.result);
    EXPECT_EQ(connection.Params(), c.params);
    EXPECT_EQ(config.Sat.Modelo, c.expected.Modelo);
    EXPECT_EQ(config.Sat.Dll2, c.expected.Dll2);
    EXPECT_EQ(config.Sat.Dll, c.expected.Dll);
    EXPECT_EQ(config.Sat.Empresa, c.expected.Empresa);
    EXPECT_EQ(config.Sat.Impressao, c.expected.Impressao);
    EXPECT_EQ(config.Sat.Impressora, c.expected.Impressora);
    EXPECT_EQ(config.Sat.Assinatura, c.expected.Assinatura);
  }
}

// The file sits in the parent folder. SetupConnection does not look upward, and it leaves Params
// empty.
TEST(SetupConnection, LooksForTheFileInTheGivenFolderOnly) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  write_file(dir / "DudezeRuduz.ini", "[Banco de Dados]\nDatabase=/db.fdb\n");
  TConnection connection;
  TConfiguracao config;
  std::string expected =
      "Arquivo INI não encontrado: " + (dir / "sub" / "DudezeRuduz.ini").string();
  EXPECT_EQ(SetupConnection(connection, config, dir / "sub"), expected);
  EXPECT_TRUE(connection.Params().empty());
}

// Connect ignores SetupConnection's missing-file answer, so the throw comes from Open on a
// connection with no parameters.
TEST(Connect, FailsToOpenWithoutTheFile) {
  TempDir dir;
  TConfiguracao config;
  EXPECT_ANY_THROW(Connect(config, dir.path()));
}

// Setting "password" after "Password" replaces the one line and takes the new spelling. An empty
// value then removes it.
TEST(TConnection, ParamsBehaveLikeANamedList) {
  TConnection connection;
  connection.SetParam("Password", "x");
  connection.SetParam("password", "y");
  EXPECT_EQ(connection.Params(), std::vector<std::string>{"password=y"});
  EXPECT_EQ(connection.Param("PASSWORD"), "y");
  connection.SetParam("Password", "");
  EXPECT_TRUE(connection.Params().empty());
  EXPECT_EQ(connection.Param("Password"), "");
}

// The port is used only together with a server. Without a server, the name is the path alone.
TEST(FirebirdDatabaseName, JoinsServerPortAndPath) {
  EXPECT_EQ(db::FirebirdDatabaseName("srv", "3050", "/d/erp.fdb"), "srv/3050:/d/erp.fdb");
  EXPECT_EQ(db::FirebirdDatabaseName("srv", "", "C:\\ERP\\LUDRA.FDB"), "srv:C:\\ERP\\LUDRA.FDB");
  EXPECT_EQ(db::FirebirdDatabaseName("", "3050", "/d/erp.fdb"), "/d/erp.fdb");
}

}  // namespace
}  // namespace tarvik::model
