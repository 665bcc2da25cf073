#include <windows.h>

#include "platform/computer_name.h"
#include "platform/wide_text_win32.h"

namespace tarvik::platform {

std::string NetBiosName(const std::string& host_name) {
  std::string name = host_name.substr(0, host_name.find('.'));
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  for (auto& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// The NetBIOS name itself: Windows keeps it upper case and at most 15 characters.
std::string ComputerName() {
  wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(buffer, &size)) return "";
  return Utf8(std::wstring_view(buffer, size));
}

}  // namespace tarvik::platform
