// UTF-8 and the system's UTF-16, for the Windows side of the platform layer.
#pragma once
#include <string>
#include <string_view>

namespace tarvik::platform {

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);
// The text of a system error number (GetLastError), in UTF-8.
std::string SystemMessage(unsigned long error);

}  // namespace tarvik::platform
