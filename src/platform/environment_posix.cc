/*
 * Copies getenv's value, telling an unset variable (nullopt) from an empty one.
 */
#include <cstdlib>

#include "platform/environment.h"

namespace tarvik::platform {

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace tarvik::platform
