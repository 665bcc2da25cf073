// A Windows INI file read whole into memory: section and key names compare
// case-insensitively and the first occurrence of a key wins, as on Windows.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tarvik::model {

class IniFile {
 public:
  // Reads the file; nullopt when it does not exist, EFileError when it cannot be read.
  // Lines that are not sections, keys or comments are skipped.
  static std::optional<IniFile> Load(const std::filesystem::path& path);
  static IniFile Parse(const std::string& text);

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  bool HasKey(const std::string& section, const std::string& key) const;

 private:
  // Keyed by lower-case "section\nkey".
  std::map<std::string, std::string> values_;
};

}  // namespace tarvik::model
