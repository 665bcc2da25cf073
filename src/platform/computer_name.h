// The name of this computer as the network knows it.
#pragma once

#include <string>

namespace tarvik::platform {

// The computer's NetBIOS-style name: at most 15 characters, upper case. On POSIX it is
// the host name up to its first ".", cut at 15 characters.
std::string ComputerName();

// The NetBIOS-style form of a host name (the rule above).
std::string NetBiosName(const std::string& host_name);

}  // namespace tarvik::platform
