/*
 * Reads the Firebird test server from TARVIK_FB_* variables and writes the INI section that points
 * at it.
 */
#include "testutil/firebird.h"

#include "testutil/paths.h"

namespace tarvik::testutil {

// CRLF-terminated lines with values as given, unquoted; Port is text and may be empty.
std::string FirebirdServer::IniSection() const {
  return "[Banco de Dados]\r\nDriverID=FB\r\nDatabase=" + Database + "\r\nUser_name=" + User +
         "\r\nPassword=" + Password + "\r\nServer=" + Host + "\r\nPort=" + Port + "\r\n";
}

std::optional<FirebirdServer> TestFirebird() {
  FirebirdServer server{environment_value("TARVIK_FB_HOST"), environment_value("TARVIK_FB_PORT"),
                        environment_value("TARVIK_FB_DATABASE"),
                        environment_value("TARVIK_FB_USER"),
                        environment_value("TARVIK_FB_PASSWORD")};
  // Only host and database are required; an empty port, user or password still yields a server.
  if (server.Host.empty() || server.Database.empty()) return std::nullopt;
  return server;
}

}  // namespace tarvik::testutil
