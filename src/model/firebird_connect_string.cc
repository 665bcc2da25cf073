#include "model/firebird_connect_string.h"

#include "model/database_error.h"

namespace tarvik::model {
namespace {

// The blanks that end an unquoted value (those of std::isspace in the C locale).
constexpr char kBlanks[] = " \t\n\v\f\r";

std::string connect_value(const char* name, const std::string& value) {
  bool blank = value.find_first_of(kBlanks) != std::string::npos;
  bool quote = value.find('"') != std::string::npos;
  if (!quote) return blank || value.empty() ? "\"" + value + "\"" : value;
  if (blank || value.front() == '"')
    throw EDatabaseError(std::string("Valor de ") + name +
                         " não suportado na conexão com o banco: aspas (\") com espaços ou no "
                         "início");
  return value;  // read up to the next blank, the quotes inside it included
}

}  // namespace

std::string FirebirdConnectString(const std::string& service, const std::string& user,
                                  const std::string& password, const std::string& charset) {
  return "service=" + connect_value("Database", service) + " user=" +
         connect_value("User_name", user) + " password=" + connect_value("Password", password) +
         " charset=" + connect_value("charset", charset);
}

}  // namespace tarvik::model
