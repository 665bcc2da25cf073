#pragma once

#include <cstdint>
#include <string>

namespace satemu {

// When the file was last written, in the system's finest unit; -1 when it is missing.
int64_t FileStamp(const std::string& path);

}  // namespace satemu
