/*
 * Reads numbers written in either the dot or the comma convention. ParseDecimalLenient trims the
 * text, turns every separator into a point and keeps only the last one, then lets from_chars read
 * the rest in full. ParseInt trims and reads integers the same way, without separators. The
 * fallback and throwing forms wrap these two.
 */
#include "base/number_parse.h"

#include <charconv>
#include <cmath>
#include <string>

#include "base/exceptions.h"
#include "base/text.h"

namespace tarvik::base {

std::optional<double> ParseDecimalLenient(std::string_view text) {
  text = TrimView(text);
  std::string normal(text);
  size_t separators = 0;
  for (char& c : normal) {
    if (c == ',' || c == '.') {
      c = '.';
      ++separators;
    }
  }
  // Dropping the first point each time leaves the last separator as the decimal point: "1.234,50"
  // becomes "1.234.50" and then "1234.50".
  while (separators > 1) {
    normal.erase(normal.find('.'), 1);
    --separators;
  }
  if (normal.empty()) return std::nullopt;
  const char* begin = normal.data();
  const char* end = begin + normal.size();
  if (*begin == '+') ++begin;  // from_chars takes no plus sign
  // A second plus sign, as in "++2", is rejected rather than skipped.
  if (begin == end || *begin == '+') return std::nullopt;
  double value = 0;
  auto [stop, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  // Text left over after the number, such as "1.2x", rejects the whole input.
  if (ec != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

double StrToFloatDef(std::string_view text, double fallback) {
  return ParseDecimalLenient(text).value_or(fallback);
}

std::optional<int> ParseInt(std::string_view text) {
  text = TrimView(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  int value = 0;
  auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || stop != text.data() + text.size()) return std::nullopt;
  return value;
}

int StrToIntDef(std::string_view text, int fallback) { return ParseInt(text).value_or(fallback); }

int StrToInt(std::string_view text) {
  std::optional<int> value = ParseInt(text);
  if (!value) throw EConvertError("'" + std::string(text) + "' não é um valor inteiro válido");
  return *value;
}

}  // namespace tarvik::base
