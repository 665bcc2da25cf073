// The environment the process was started with.
#pragma once

#include <optional>
#include <string>

namespace tarvik::platform {

// The value of the environment variable `name`; nullopt when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

}  // namespace tarvik::platform
