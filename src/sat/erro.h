// The SAT layer's error; it derives from the standard base, not from EPdvException.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvik::sat {

class EPdvSATErro : public std::runtime_error {
 public:
  explicit EPdvSATErro(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarvik::sat
