/*
 * Starts Winsock 2.2 once per process through a function-local static initialiser.
 */
#include "platform/winsock_win32.h"

#include <winsock2.h>

namespace tarvik::platform {

void EnsureWinsock() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

}  // namespace tarvik::platform
