/*
 * The executable's path is where the /proc/self/exe link points.
 */
#include "platform/executable_path.h"

namespace tarvik::platform {

std::filesystem::path ExecutablePath() { return std::filesystem::read_symlink("/proc/self/exe"); }

}  // namespace tarvik::platform
