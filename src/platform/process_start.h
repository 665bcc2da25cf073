// Starting another program and ending the own process.
#pragma once

#include <filesystem>
#include <string>

namespace tarvik::platform {

// Starts `program` without arguments in `working_folder`, detached from this process:
// it keeps running when this process ends, shares its console and inherits none of
// its other open files (sockets included). Returns "" once the program runs, else
// the reason it could not be started.
std::string StartDetached(const std::filesystem::path& program,
                          const std::filesystem::path& working_folder);

// Ends the own process at once with `exit_code`: no destructors, no handlers, no
// buffered output written. Open connections are closed by the system.
[[noreturn]] void EndOwnProcess(int exit_code);

}  // namespace tarvik::platform
