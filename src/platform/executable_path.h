// Where the running executable lies.
#pragma once

#include <filesystem>

namespace tarvik::platform {

// The full path of the running executable.
std::filesystem::path ExecutablePath();

}  // namespace tarvik::platform
