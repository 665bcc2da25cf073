// A Windows INI file read whole into memory, with the semantics of the Windows
// profile functions and no line limit: section and key names compare without regard
// to case, the first of two equal keys wins, a value is everything after the first
// "=" with blanks trimmed and one pair of surrounding quotes removed, and ";" starts
// a comment only at the start of a line. A byte-order mark selects UTF-8 or UTF-16 (a
// "Unicode" file of Notepad); without one the text is UTF-8 when valid, else Windows-1252.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::base {

class IniFile {
 public:
  // Reads the file; nullopt when it does not exist, EFileError when it cannot be read.
  // Lines that are not sections, keys or comments are skipped.
  static std::optional<IniFile> Load(const std::filesystem::path& path);
  // For settings that keep their defaults without the file: no entries when it does
  // not exist or cannot be read.
  static IniFile LoadOrEmpty(const std::filesystem::path& path);
  static IniFile Parse(const std::string& bytes);

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  bool HasKey(const std::string& section, const std::string& key) const;
  // The keys of a section (in lower case, in their order of sorting) with their values.
  std::vector<std::pair<std::string, std::string>> Section(const std::string& section) const;

 private:
  // Keyed by lower-case "section\nkey"; values in UTF-8.
  std::map<std::string, std::string> values_;
};

}  // namespace tarvik::base
