// Where the running executable lives.
#pragma once

#include <filesystem>

namespace tarvik::platform {

// Full path of the running executable.
std::filesystem::path ExecutablePath();

}  // namespace tarvik::platform
