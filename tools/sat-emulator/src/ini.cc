/*
 * Parses INI text into one flat map keyed by the lower-cased section and name joined with a
 * newline, and answers every lookup from that map. Parse must run first; Get, GetInt and Section
 * only read the finished map and never change it.
 */
#include "ini.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace satemu {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

Ini Ini::Parse(const std::string& text) {
  Ini ini;
  std::istringstream in(text);
  std::string line;
  std::string section;
  bool first = true;
  while (std::getline(in, line)) {
    // A UTF-8 byte-order mark is removed only from the first line; one on a later line stays part
    // of that line.
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // A '[' line without ']' is ignored and the current section stays; names before any section
      // go under the empty section.
      if (close != std::string::npos) section = Lower(Trim(line.substr(1, close - 1)));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Lines without '=' are skipped; values keep their letter case.
    ini.values_[section + "\n" + Lower(Trim(line.substr(0, eq)))] = Trim(line.substr(eq + 1));
  }
  return ini;
}

std::string Ini::Get(const std::string& section, const std::string& name,
                     const std::string& fallback) const {
  auto it = values_.find(Lower(section) + "\n" + Lower(name));
  return it == values_.end() ? fallback : it->second;
}

long long Ini::GetInt(const std::string& section, const std::string& name,
                      long long fallback) const {
  std::string value = Get(section, name);
  if (value.empty()) return fallback;
  char* end = nullptr;
  long long n = std::strtoll(value.c_str(), &end, 10);
  // The value must parse to its end, so "12x" gives the fallback.
  return *end == '\0' ? n : fallback;
}

std::map<std::string, std::string> Ini::Section(const std::string& section) const {
  std::map<std::string, std::string> result;
  std::string prefix = Lower(section) + "\n";
  // Keys hold a newline after the section, so asking for section "a" never reaches keys of section
  // "ab".
  for (auto it = values_.lower_bound(prefix);
       it != values_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    result[it->first.substr(prefix.size())] = it->second;
  }
  return result;
}

}  // namespace satemu
