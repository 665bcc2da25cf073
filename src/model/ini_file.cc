#include "model/ini_file.h"

#include <ini.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tarvik::model {
namespace {

// Names are ASCII in practice; other bytes compare as they are.
std::string entry_name(const std::string& section, const std::string& key) {
  std::string name = section + '\n' + key;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return name;
}

int keep_first(void* user, const char* section, const char* key, const char* value) {
  auto& values = *static_cast<std::map<std::string, std::string>*>(user);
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
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str());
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
