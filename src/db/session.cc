#include "db/session.h"

#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include "db/database_error.h"
#include "platform/database_client.h"

namespace tarvik::db {
namespace {

// The blanks that end an unquoted value (those of std::isspace in the C locale).
constexpr char kBlanks[] = " \t\n\v\f\r";

// A value of the SOCI connect string, carried whole. The backend ends a value at the
// next blank, or, when the value opens with a double quote, at the next double quote,
// and knows no escape. A value that holds a quote together with a blank, or begins
// with one, has no form there: it is refused by the parameter's name (never its
// value), so that no configured text can end its value early and add parameters.
std::string connect_value(const char* name, const std::string& value) {
  bool blank = value.find_first_of(kBlanks) != std::string::npos;
  if (value.find('"') == std::string::npos)
    return blank || value.empty() ? "\"" + value + "\"" : value;
  if (blank || value.front() == '"')
    throw EDatabaseError(std::string("Valor de ") + name +
                         " não suportado na conexão com o banco: aspas (\") com espaços ou no "
                         "início");
  return value;  // read up to the next blank, the quotes inside it included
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
  std::string motivo;
  if (!platform::DatabaseClientPresent(&motivo))
    throw EDatabaseError("Cliente do Firebird (fbclient.dll) não encontrado: " + motivo);
  std::string connect = "service=" + connect_value("Database", database_name) +
                        " user=" + connect_value("User_name", user) +
                        " password=" + connect_value("Password", password) +
                        " charset=" + connect_value("charset", charset);
  try {
    return std::make_unique<soci::session>(*soci::factory_firebird(), connect);
  } catch (const soci::soci_error& error) {
    throw ErroDoBanco(error);
  }
}

}  // namespace tarvik::db
