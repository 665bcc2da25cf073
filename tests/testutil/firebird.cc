#include "testutil/firebird.h"

#include <cstdlib>

#include "testutil/paths.h"

namespace tarvik::testutil {

std::string FirebirdServer::IniSection() const {
  return "[Banco de Dados]\r\nDriverID=FB\r\nDatabase=" + Database + "\r\nUser_name=" + User +
         "\r\nPassword=" + Password + "\r\nServer=" + Host + "\r\nPort=" + Port + "\r\n";
}

std::optional<FirebirdServer> TestFirebird() {
  FirebirdServer server{env("TARVIK_FB_HOST"), env("TARVIK_FB_PORT"), env("TARVIK_FB_DATABASE"),
                        env("TARVIK_FB_USER"), env("TARVIK_FB_PASSWORD")};
  if (server.Host.empty() || server.Database.empty()) return std::nullopt;
  return server;
}

}  // namespace tarvik::testutil
