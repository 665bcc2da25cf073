// The process as a service of the system's service manager (Windows). On POSIX the
// service manager (systemd) runs the program as it runs in a console.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvik::platform {

// When the service manager started this process as the service `name`: runs `run`,
// reporting the service running meanwhile and stopped afterwards; a stop request from
// the manager reaches `run` as RequestTermination does. Returns `run`'s exit code, or
// nullopt (without running it) when the process was not started as a service.
std::optional<int> RunAsSystemService(const std::string& name, const std::function<int()>& run);

// Registers `executable` as the service `name`, started with the system and restarted
// when it fails. Returns "" once done, else the reason.
std::string InstallSystemService(const std::string& name, const std::string& display_name,
                                 const std::filesystem::path& executable);
// Stops and removes the service `name`. Returns "" once done, else the reason.
std::string RemoveSystemService(const std::string& name);

}  // namespace tarvik::platform
