#include "testutil/ftp.h"

#include <cstdlib>

namespace tarvik::testutil {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string FtpServer::IniSection(const std::string& sha256) const {
  return "[Atualizacao]\r\nHost=" + Host + "\r\nUser_name=" + User + "\r\nPassword=" + Password +
         "\r\nSHA256=" + sha256 + "\r\n";
}

std::optional<FtpServer> TestFtp() {
  FtpServer server{env("TARVIK_FTP_HOST"), env("TARVIK_FTP_USER"), env("TARVIK_FTP_PASSWORD"),
                   env("TARVIK_FTP_ROOT")};
  if (server.Host.empty() || server.Root.empty()) return std::nullopt;
  return server;
}

}  // namespace tarvik::testutil
