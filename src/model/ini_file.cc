/*
 * Flattens INI text into one map keyed by entry_name(section, key): the parser hands each key line
 * to keep_first, and ReadString and HasKey rebuild the same name to look it up, so stored names
 * and looked-up names fold case alike.
 */
#include "model/ini_file.h"

#include <ini.h>

#include <algorithm>

#include "base/file_util.h"

namespace tarvik::model {
namespace {

// Names are ASCII in practice; other bytes compare as they are.
std::string entry_name(const std::string& section, const std::string& key) {
  // The newline keeps section and key apart, so section "ab" with key "c" and section "a" with key
  // "bc" give different names.
  std::string name = section + '\n' + key;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return name;
}

int keep_first(void* user, const char* section, const char* key, const char* value) {
  auto& values = *static_cast<std::map<std::string, std::string>*>(user);
  // emplace leaves an existing entry untouched, so a key repeated later keeps its first value.
  values.emplace(entry_name(section, key), value);
  return 1;  // garbage lines do not stop the read
}

}  // namespace

IniFile IniFile::Parse(const std::string& text) {
  IniFile file;
  ini_parse_string(text.c_str(), keep_first, &file.values_);
  return file;
}

std::optional<IniFile> IniFile::Load(const std::filesystem::path& path) {
  // A directory or a missing path gives nullopt before anything is read.
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  return Parse(base::ReadWholeFile(path));
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& default_value) const {
  auto found = values_.find(entry_name(section, key));
  return found == values_.end() ? default_value : found->second;
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
  return values_.count(entry_name(section, key)) != 0;
}

}  // namespace tarvik::model
