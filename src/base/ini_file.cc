/*
 * Parses INI text into a sorted map keyed by the lower-cased section and key joined with a
 * newline. Parse decodes the bytes, walks the lines while keeping the current section, and stores
 * values; Load and LoadOrEmpty feed a file to Parse, and the readers lower-case their query the
 * same way before the lookup.
 */
#include "base/ini_file.h"

#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "base/code_page.h"
#include "base/file_util.h"

namespace tarvik::base {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\f\v";

std::string_view trim(std::string_view text) {
  size_t begin = text.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

// Windows drops one pair of matching quotes around a value.
std::string_view unquote(std::string_view value) {
  // Needs two characters, so a lone quote stays, and both ends must be the same quote character,
  // so "a' is kept as it is.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Names are ASCII in practice; other bytes compare as they are.
std::string entry_name(std::string_view section, std::string_view key) {
  std::string name;
  name.reserve(section.size() + key.size() + 1);
  // Lines are split at '\n', so no section or key read from a file holds one, and the joined name
  // cannot stand for another pair.
  name.append(section).append(1, '\n').append(key);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return name;
}

}  // namespace

IniFile IniFile::Parse(const std::string& bytes) {
  // The mark is read before the text is decoded: after a UTF-8 mark, a byte that is not
  // UTF-8 (a line added by a tool writing Windows-1252) makes the rest Windows-1252.
  std::optional<std::string> marked = DecodeAfterByteOrderMark(bytes);
  const std::string text = marked ? std::move(*marked) : DecodeUtf8OrAnsi(bytes);
  std::string_view rest = text;

  IniFile file;
  std::string section;
  bool in_section = false;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = trim(rest.substr(0, end));
    // A last line without '\n' consumes the rest; the '\r' of a CRLF line is removed by trim.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // A header without ']', such as "[Sat", ends the current section, so keys after it are
      // dropped until a valid header.
      in_section = close != std::string_view::npos;
      if (in_section) section = trim(line.substr(1, close - 1));
      continue;
    }
    size_t equals = line.find('=');
    if (!in_section || equals == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, equals));
    if (key.empty()) continue;
    // emplace leaves an existing entry in place, which makes the first of two equal keys win.
    file.values_.emplace(entry_name(section, key),
                         std::string(unquote(trim(line.substr(equals + 1)))));
  }
  return file;
}

std::optional<IniFile> IniFile::Load(const std::filesystem::path& path) {
  // A missing path, or one naming a directory, gives nullopt instead of an error from
  // ReadWholeFile.
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  return Parse(ReadWholeFile(path));
}

IniFile IniFile::LoadOrEmpty(const std::filesystem::path& path) {
  try {
    if (std::optional<IniFile> file = Load(path)) return std::move(*file);
  } catch (const std::exception&) {  // unreadable: EFileError, or the file system's
  }
  return IniFile();
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& default_value) const {
  auto found = values_.find(entry_name(section, key));
  return found == values_.end() ? default_value : found->second;
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
  return values_.count(entry_name(section, key)) != 0;
}

std::vector<std::pair<std::string, std::string>> IniFile::Section(
    const std::string& section) const {
  const std::string prefix = entry_name(section, "");
  std::vector<std::pair<std::string, std::string>> entries;
  // The map is sorted, so every key of the section follows prefix contiguously from lower_bound.
  for (auto entry = values_.lower_bound(prefix);
       entry != values_.end() && entry->first.compare(0, prefix.size(), prefix) == 0; ++entry)
    entries.emplace_back(entry->first.substr(prefix.size()), entry->second);
  return entries;
}

}  // namespace tarvik::base
