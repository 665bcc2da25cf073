// Opening a Firebird session: the one place that builds the client's connect string.
#pragma once

#include <memory>
#include <string>

namespace soci {
class session;
}

namespace tarvik::db {

// The Firebird database name: "Server/Port:Database", "Server:Database" without a
// port, and Database alone (a local file opened by the embedded engine) with Server blank.
std::string FirebirdDatabaseName(const std::string& server, const std::string& port,
                                 const std::string& database);

// Opens a session on `database_name` (the file name as the server's system spells it);
// the texts of the connection travel in `charset` ("UTF8", "WIN1252"). Raises
// EDatabaseError with the server's message, or naming the parameter whose value the
// connect string cannot carry whole (a double quote with a blank, or a leading one).
std::unique_ptr<soci::session> OpenSession(const std::string& database_name,
                                           const std::string& user, const std::string& password,
                                           const std::string& charset);

}  // namespace tarvik::db
