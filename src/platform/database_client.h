// The Firebird client library. Linux links it; Windows loads fbclient.dll on the
// first call into it (a delay-loaded import), so that the service starts and answers
// without one: its presence must be asked before any call.
#pragma once

#include <string>

namespace tarvik::platform {

// True when the client library can be used; else false and the system's reason.
bool DatabaseClientPresent(std::string* reason);

}  // namespace tarvik::platform
