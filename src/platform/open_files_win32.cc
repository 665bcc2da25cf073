#include <stdio.h>

#include "platform/open_files.h"

namespace tarvik::platform {

// Sockets and handles have no per-process cap on Windows; only the C runtime's streams
// do, raised to its maximum.
void RaiseOpenFilesLimit() { _setmaxstdio(2048); }

}  // namespace tarvik::platform
