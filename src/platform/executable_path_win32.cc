/*
 * Asks Windows for the executable's path, growing the buffer until the path fits.
 */
#include <windows.h>

#include <string>

#include "platform/executable_path.h"

namespace tarvik::platform {

std::filesystem::path ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return {};
    // A result as long as the buffer means it was cut off: the buffer doubles and the call
    // repeats. Zero is failure, an empty path.
    if (size < path.size()) {
      path.resize(size);
      return std::filesystem::path(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace tarvik::platform
