// The Firebird server that scripts/test.sh starts on loopback (TARVIK_FB_* variables).
#pragma once

#include <optional>
#include <string>

namespace tarvik::testutil {

struct FirebirdServer {
  std::string Host;
  std::string Port;
  std::string Database;  // path on the server of a fresh ERP database
  std::string User;
  std::string Password;

  // The [Banco de Dados] section of a DudezeRuduz.ini that opens this database.
  std::string IniSection() const;
};

// The server given by the environment, or nullopt when the tests run without one.
std::optional<FirebirdServer> TestFirebird();

}  // namespace tarvik::testutil

// Skips the test when no Firebird server is given; fails instead under CI.
#define TARVIK_REQUIRE_FIREBIRD() \
  TARVIK_REQUIRE(::tarvik::testutil::TestFirebird().has_value(), "Firebird server (TARVIK_FB_*)")
