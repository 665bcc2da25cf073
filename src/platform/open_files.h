// How many files and connections this process may hold at once.
#pragma once

namespace tarvik::platform {

// Raises the soft limit on open descriptors to the hard one, so that a server's
// connection cap, not the default of 1024, bounds how many clients it serves.
void RaiseOpenFilesLimit();

}  // namespace tarvik::platform
