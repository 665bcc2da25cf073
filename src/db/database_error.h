// Errors of the database layer: a connection that does not open, a statement that fails.
#pragma once

#include <stdexcept>

namespace soci {
class soci_error;
}

namespace tarvik::db {

class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The error the client reported, with the server's message as UTF-8.
EDatabaseError ErroDoBanco(const soci::soci_error& error);

}  // namespace tarvik::db
