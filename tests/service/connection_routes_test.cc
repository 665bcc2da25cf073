// The two connection tests against the real Firebird server.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "service_fixture.h"
#include "testutil/firebird.h"

namespace tarvik {
namespace {

using testutil::FirebirdServer;
using testutil::ServedRoutes;

// Checks a successful answer: a result must exist, the status must be 201, the body must be
// exactly the JSON status and the content type must name UTF-8. A failed ASSERT here returns from
// this helper only, and the calling test goes on.
void ExpectConnected(const httplib::Result& result) {
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 201);
  EXPECT_EQ(result->body, R"({"Status":"Conectado"})");
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=UTF-8");
}

// Checks a failure answer: status 500 with a plain-text body. The content type is not checked
// here.
void ExpectConnectionError(const httplib::Result& result) {
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 500);
  EXPECT_EQ(result->body, "Erro ao conectar com o banco");
}

// Both routes must report a connection when given the Firebird section of the test server.
TEST(ConnectionRoutes, BothRoutesOpenTheDatabase) {
  TARVIK_REQUIRE_FIREBIRD();
  ServedRoutes service;
  service.WriteIni(testutil::TestFirebird()->IniSection());
  auto client = service.Client();
  ExpectConnected(client.Get("/Sat/ConexaoBD"));
  ExpectConnected(client.Get("/Sat/ConexaoSAT"));
}

TEST(ConnectionRoutes, FailuresAnswer500) {
  TARVIK_REQUIRE_FIREBIRD();
  // Each failing configuration is a copy of the working test server with one field changed, so
  // each case fails because of that field alone.
  FirebirdServer wrong_password = *testutil::TestFirebird();
  wrong_password.Password += "x";
  FirebirdServer no_server = *testutil::TestFirebird();
  no_server.Port = "1";  // nothing listens there: the server is down
  FirebirdServer no_database = *testutil::TestFirebird();
  no_database.Database += ".missing";
  struct Case {
    const char* name;
    std::string ini;  // empty: no file at all
  } cases[] = {
      {"no INI file", ""},
      {"wrong password", wrong_password.IniSection()},
      {"server down", no_server.IniSection()},
      {"database missing", no_database.IniSection()},
  };
  // Each case gets a fresh service, so an INI written for one case cannot carry into the next.
  // Both routes must fail in the same way.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServedRoutes service;
    // An empty INI string skips WriteIni entirely, which gives the case with no INI file at all.
    if (!c.ini.empty()) service.WriteIni(c.ini);
    auto client = service.Client();
    ExpectConnectionError(client.Get("/Sat/ConexaoBD"));
    ExpectConnectionError(client.Get("/Sat/ConexaoSAT"));
  }
}

// The client is created before any INI exists, and the INI is rewritten between requests to the
// same service. The test passes only if each request reads the file as it is at that moment.
TEST(ConnectionRoutes, AChangedIniIsUsedByTheNextRequest) {
  TARVIK_REQUIRE_FIREBIRD();
  FirebirdServer server = *testutil::TestFirebird();
  ServedRoutes service;
  auto client = service.Client();
  service.WriteIni(server.IniSection());
  ExpectConnected(client.Get("/Sat/ConexaoBD"));
  FirebirdServer elsewhere = server;
  // A database path that does not exist turns the next request into a 500. Writing the original
  // section back restores 201.
  elsewhere.Database = "/nonexistent/erp.fdb";
  service.WriteIni(elsewhere.IniSection());
  ExpectConnectionError(client.Get("/Sat/ConexaoBD"));
  service.WriteIni(server.IniSection());
  ExpectConnected(client.Get("/Sat/ConexaoBD"));
}

TEST(ConnectionRoutes, ANonNumericCompanyStillConnects) {
  TARVIK_REQUIRE_FIREBIRD();
  ServedRoutes service;
  // The [Sat] section is appended after the Firebird section. A company value that is not a number
  // must not stop the route from connecting.
  service.WriteIni(testutil::TestFirebird()->IniSection() + "[Sat]\r\nEmpresa=abc\r\n");
  ExpectConnected(service.Client().Get("/Sat/ConexaoBD"));
}

TEST(ConnectionRoutes, ConcurrentRequestsEachGetTheirOwnConnection) {
  TARVIK_REQUIRE_FIREBIRD();
  ServedRoutes service;
  service.WriteIni(testutil::TestFirebird()->IniSection());
  // 20 threads times 10 requests gives 200 expected successes. Only exact successes are counted,
  // so any error, other status or other body lowers the total.
  constexpr int kClients = 20, kRequestsEach = 10;
  std::atomic<int> connected{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      auto client = service.Client();
      // With keep-alive each thread sends its ten requests over its own connection, while the
      // threads run at the same time.
      client.set_keep_alive(true);
      for (int r = 0; r < kRequestsEach; ++r) {
        // Odd thread indices call ConexaoBD and even ones call ConexaoSAT, so both routes run
        // concurrently.
        auto result = client.Get(i % 2 ? "/Sat/ConexaoBD" : "/Sat/ConexaoSAT");
        if (result && result->status == 201 && result->body == R"({"Status":"Conectado"})")
          ++connected;
      }
    });
  }
  // All threads are joined before the atomic counter is compared.
  for (auto& client : clients) client.join();
  EXPECT_EQ(connected, kClients * kRequestsEach);
}

}  // namespace
}  // namespace tarvik
