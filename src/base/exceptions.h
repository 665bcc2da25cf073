// The platform's error kinds that the system raises and catches by kind. Every one is
// a std::exception; EPdvException is the component pack's base kind.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace tarvik::base {

// A text could not be converted to a number, date or time.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Base kind of the component pack's errors (document, mail, receipt components).
class EPdvException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be opened, read or written.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of the error `erro` carries ("erro desconhecido" for one that is no
// std::exception).
std::string Mensagem(const std::exception_ptr& erro);

}  // namespace tarvik::base
