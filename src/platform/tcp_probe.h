// Whether something accepts TCP connections at an IPv4 address and port.
#pragma once

#include <string>

namespace tarvik::platform {

// A blocking connect with the system's default time-out; any failure (including
// being unable to create the socket) counts as "no".
bool TcpPortAnswers(const std::string& ipv4_address, int port);

}  // namespace tarvik::platform
