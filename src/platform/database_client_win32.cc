#include <windows.h>

#include "platform/database_client.h"
#include "platform/wide_text_win32.h"

namespace tarvik::platform {

// The system's search, as the delay-load helper makes it: the executable's folder,
// the system folders, the PATH. A library of the other bitness fails here too.
bool DatabaseClientPresent(std::string* reason) {
  HMODULE client = LoadLibraryExW(L"fbclient.dll", nullptr, 0);
  if (!client) {
    if (reason) *reason = SystemMessage(GetLastError());
    return false;
  }
  FreeLibrary(client);
  return true;
}

}  // namespace tarvik::platform
