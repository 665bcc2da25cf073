// Winsock must be started in a process before its first socket.
#pragma once

namespace tarvik::platform {

// Starts Winsock once for the whole process (it stays up until the process ends).
void EnsureWinsock();

}  // namespace tarvik::platform
