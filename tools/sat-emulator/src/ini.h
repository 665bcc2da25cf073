// A small INI reader with Windows semantics: sections and names compare without
// regard to letter case, values are trimmed, lines starting with ';' or '#' are comments.
#pragma once

#include <map>
#include <string>

namespace satemu {

class Ini {
 public:
  // Parses the text; later keys replace earlier ones.
  static Ini Parse(const std::string& text);

  std::string Get(const std::string& section, const std::string& name,
                  const std::string& fallback = "") const;
  // The integer value, or `fallback` when absent or not an integer.
  long long GetInt(const std::string& section, const std::string& name, long long fallback) const;
  // Every name=value of a section, names lower-cased, in name order.
  std::map<std::string, std::string> Section(const std::string& section) const;

 private:
  std::map<std::string, std::string> values_;  // "section\nname" lower-cased -> value
};

std::string Lower(std::string text);
std::string Trim(const std::string& text);

}  // namespace satemu
