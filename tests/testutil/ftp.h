// The FTP server that tests/scripts/ftp-server.sh starts on loopback (TARVIK_FTP_*).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvik::testutil {

struct FtpServer {
  std::string Host;  // "127.0.0.1:port"
  std::string User;
  std::string Password;
  std::filesystem::path Root;  // the account's login folder: put files to fetch here

  // The [Atualizacao] section of a DudezeRuduz.ini for this server and digest.
  std::string IniSection(const std::string& sha256) const;
};

// The server given by the environment, or nullopt when the tests run without one.
std::optional<FtpServer> TestFtp();

}  // namespace tarvik::testutil

// Skips the test when no FTP server is given; fails instead under CI.
#define TARVIK_REQUIRE_FTP() \
  TARVIK_REQUIRE(::tarvik::testutil::TestFtp().has_value(), "FTP server (TARVIK_FTP_*)")
