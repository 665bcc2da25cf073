// Errors of the database layer: a connection that does not open, a statement that fails.
#pragma once

#include <stdexcept>

namespace tarvik::db {

class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tarvik::db
