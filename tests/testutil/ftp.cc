/*
 * Reads the FTP test server from TARVIK_FTP_* variables and writes the [Atualizacao] INI section
 * for it.
 */
#include "testutil/ftp.h"

#include "testutil/paths.h"

namespace tarvik::testutil {

// Root is not written; the SHA256 value comes from the caller.
std::string FtpServer::IniSection(const std::string& sha256) const {
  return "[Atualizacao]\r\nHost=" + Host + "\r\nUser_name=" + User + "\r\nPassword=" + Password +
         "\r\nSHA256=" + sha256 + "\r\n";
}

std::optional<FtpServer> TestFtp() {
  FtpServer server{environment_value("TARVIK_FTP_HOST"), environment_value("TARVIK_FTP_USER"),
                   environment_value("TARVIK_FTP_PASSWORD"), environment_value("TARVIK_FTP_ROOT")};
  // Host and Root are required; an empty user or password still yields a server.
  if (server.Host.empty() || server.Root.empty()) return std::nullopt;
  return server;
}

}  // namespace tarvik::testutil
