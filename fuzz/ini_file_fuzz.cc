// Any bytes as an INI file: IniFile::Parse never fails, every key and value it keeps
// is UTF-8 and reads back through ReadString and HasKey, and the same text gives the
// same entries with a UTF-8 byte-order mark in front or with LF for CR LF (as Windows
// tools write it). Anything else (an exception, a crash, a leak, undefined behaviour)
// is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/text.h"

namespace {

using tarvik::base::IniFile;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Section names to look up: what stands between "[" and "]" on any line, and those
// the service reads.
std::vector<std::string> section_names(std::string_view text) {
  std::vector<std::string> names = {"Compartilhamentos", "SAT", "Banco de Dados", ""};
  for (size_t at = text.find('['); at != std::string_view::npos; at = text.find('[', at + 1)) {
    size_t close = text.find(']', at);
    size_t line_end = text.find('\n', at);
    if (close == std::string_view::npos || close > line_end) continue;
    names.push_back(tarvik::base::Trim(std::string(text.substr(at + 1, close - at - 1))));
  }
  return names;
}

std::vector<Entries> entries(const IniFile& ini, const std::vector<std::string>& sections) {
  std::vector<Entries> all;
  for (const std::string& section : sections) all.push_back(ini.Section(section));
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const IniFile ini = IniFile::Parse(bytes);
  const std::vector<std::string> sections =
      section_names(tarvik::base::DecodeUtf8OrAnsi(bytes));
  const std::vector<Entries> read = entries(ini, sections);
  for (size_t s = 0; s < sections.size(); ++s) {
    for (const auto& [key, value] : read[s]) {
      if (!tarvik::base::IsValidUtf8(key) || !tarvik::base::IsValidUtf8(value))
        __builtin_trap();
      if (!ini.HasKey(sections[s], key) || ini.ReadString(sections[s], key, "\x01") != value)
        __builtin_trap();
    }
  }
  if (!bytes.starts_with("\xEF\xBB\xBF") && !bytes.starts_with("\xFF\xFE") &&
      !bytes.starts_with("\xFE\xFF") &&
      entries(IniFile::Parse("\xEF\xBB\xBF" + bytes), sections) != read)
    __builtin_trap();
  if (entries(IniFile::Parse(tarvik::base::ReplaceAll(bytes, "\r\n", "\n")), sections) != read)
    __builtin_trap();
  return 0;
}
