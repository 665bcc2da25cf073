#include "db/session.h"

#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include "base/code_page.h"
#include "db/database_error.h"

namespace tarvik::db {
namespace {

// A value of the SOCI connect string, quoted so that blanks stay inside it.
std::string connect_value(const std::string& value) {
  if (!value.empty() && value.find_first_of(" \t\"'") == std::string::npos) return value;
  return "\"" + value + "\"";
}

}  // namespace

std::string FirebirdDatabaseName(const std::string& server, const std::string& port,
                                 const std::string& database) {
  if (server.empty()) return database;
  return server + (port.empty() ? "" : "/" + port) + ":" + database;
}

std::unique_ptr<soci::session> OpenSession(const std::string& database_name,
                                           const std::string& user, const std::string& password,
                                           const std::string& charset) {
  if (database_name.empty()) throw EDatabaseError("Banco de dados não informado");
  std::string connect = "service=" + connect_value(database_name) +
                        " user=" + connect_value(user) + " password=" + connect_value(password) +
                        " charset=" + charset;
  try {
    return std::make_unique<soci::session>(*soci::factory_firebird(), connect);
  } catch (const soci::soci_error& error) {
    throw EDatabaseError(base::DecodeUtf8OrAnsi(error.get_error_message()));
  }
}

}  // namespace tarvik::db
