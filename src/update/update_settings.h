// The [Atualizacao] section of DudezeRuduz.ini, read when an update runs.
#pragma once

#include <filesystem>
#include <string>

namespace tarvik::base {
class IniFile;
}

namespace tarvik::update {

struct UpdateSettings {
  std::string Host;       // the update server, "host" or "host:port"
  std::string User_name;  // FTP login
  std::string Password;
  std::string SHA256;  // expected digest of the executable, 64 hex digits, any case
};

// The section of an INI already read.
UpdateSettings LerUpdateSettings(const base::IniFile& ini);

// The settings of `ini_file`; all empty when the file does not exist. Raises
// EFileError when it cannot be read.
UpdateSettings ReadUpdateSettings(const std::filesystem::path& ini_file);

}  // namespace tarvik::update
