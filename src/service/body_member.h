// Members of a request body read as JSON: absent or null members give the default.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace tarvik::service {

// A body or member that cannot be read; the handler answers 400 with its text.
class EBodyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TJsonBody {
 public:
  // Parses the body as one JSON value; raises EBodyError when it is not a JSON object
  // or nests values more than 64 levels deep.
  explicit TJsonBody(const std::string& body);

  // A JSON number or a string holding a decimal integer (32 bits).
  int32_t Integer(const std::string& name, int32_t default_value) const;
  // A string's content, or the JSON text of any other value.
  std::string Text(const std::string& name, const std::string& default_value) const;

 private:
  const nlohmann::json* Member(const std::string& name) const;
  nlohmann::json value_;
};

}  // namespace tarvik::service
