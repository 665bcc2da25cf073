#include "platform/database_client.h"

namespace tarvik::platform {

// Linked into the program: the program would not have started without it.
bool DatabaseClientPresent(std::string*) { return true; }

}  // namespace tarvik::platform
