#include <windows.h>

#include "platform/system_text.h"

namespace tarvik::platform {

// File names reach the system as UTF-16 here; what stays is the console, which shows
// the program's UTF-8 output as it is.
void UsarUtf8ComoTextoDoSistema() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

}  // namespace tarvik::platform
