/*
 * Reads the update host, login, password and expected digest from the [Atualizacao] section of an
 * INI file, each empty by default.
 */
#include "update/update_settings.h"

#include "base/ini_file.h"

namespace tarvik::update {

UpdateSettings LerUpdateSettings(const base::IniFile& ini) {
  auto read = [&](const char* key) { return ini.ReadString("Atualizacao", key, ""); };
  return {read("Host"), read("User_name"), read("Password"), read("SHA256")};
}

UpdateSettings ReadUpdateSettings(const std::filesystem::path& ini_file) {
  auto ini = base::IniFile::Load(ini_file);
  // No INI loaded gives all-empty settings.
  if (!ini) return {};
  return LerUpdateSettings(*ini);
}

}  // namespace tarvik::update
