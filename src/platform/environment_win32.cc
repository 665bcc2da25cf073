/*
 * Reads a variable through the wide API in two calls, its size and then its value, giving UTF-8.
 */
#include <windows.h>

#include "platform/environment.h"
#include "platform/wide_text_win32.h"

namespace tarvik::platform {

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  std::wstring wide_name = Utf16(name);
  // Cleared first, so a zero size is judged by this call's own error code.
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  size = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  // The first size counts the terminating null, the second does not, so the resize drops it.
  value.resize(size);
  return Utf8(value);
}

}  // namespace tarvik::platform
