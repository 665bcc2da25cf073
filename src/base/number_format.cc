#include "base/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace tarvik::base {
namespace {

// Rounds the decimal text "digits" with "point" digits before the separator to
// `decimals` places, halves away from zero; gives integer and fraction parts.
void round_decimal(std::string digits, int point, int decimals, std::string& integer,
                   std::string& fraction) {
  // Make sure there are digits for every place wanted plus the rounding digit.
  if (point < 0) {
    digits.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  }
  int wanted = point + decimals;
  if (static_cast<int>(digits.size()) < wanted + 1) digits.append(wanted + 1 - digits.size(), '0');
  bool round_up = digits[wanted] >= '5';
  digits.resize(wanted);
  if (round_up) {
    int i = wanted - 1;
    for (; i >= 0; --i) {
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
    }
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      ++point;
    }
  }
  integer = digits.substr(0, point);
  fraction = digits.substr(point);
  size_t nonzero = integer.find_first_not_of('0');
  integer = nonzero == std::string::npos ? "0" : integer.substr(nonzero);
}

std::string group_thousands(const std::string& integer) {
  std::string out;
  int count = 0;
  for (size_t i = integer.size(); i-- > 0;) {
    out.insert(out.begin(), integer[i]);
    if (++count % 3 == 0 && i > 0) out.insert(out.begin(), '.');
  }
  return out;
}

std::string assemble(bool negative, const std::string& integer, const std::string& fraction,
                     char separator, bool thousands) {
  bool zero = integer == "0" && fraction.find_first_not_of('0') == std::string::npos;
  std::string out = negative && !zero ? "-" : "";
  out += thousands ? group_thousands(integer) : integer;
  if (!fraction.empty()) {
    out += separator;
    out += fraction;
  }
  return out;
}

// Integer and fraction of a double's shortest round-trip text.
bool split_double(double value, int decimals, std::string& integer, std::string& fraction) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, std::fabs(value),
                                 std::chars_format::scientific);
  if (ec != std::errc()) return false;
  std::string_view s(text, end - text);
  size_t e = s.find('e');
  int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
  std::string digits;
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  round_decimal(digits, exponent + 1, decimals, integer, fraction);
  return true;
}

std::string format_currency(Currency value, int decimals, char separator, bool thousands) {
  std::string text = value.ToFixed(decimals);
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  size_t dot = text.find('.');
  std::string integer = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  return assemble(negative, integer, fraction, separator, thousands);
}

// The magnitude of `value` in units of 10^-decimals, when `value` is the double nearest
// to a number of at most 14 digits with that many places. That number is then the
// shortest text's value too: both lie within the value's rounding interval, which is
// narrower than the distance between two such numbers, so it needs no rounding.
bool exact_decimal(double value, int decimals, uint64_t& scaled) {
  constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double power = kPowers[decimals];
  const double magnitude = std::fabs(value);
  const double candidate = std::nearbyint(magnitude * power);
  if (!(candidate < 1e14)) return false;  // NaN and infinities too
  // Both operands are exact, and the quotient is rounded as reading the text would be.
  if (candidate / power != magnitude) return false;
  scaled = static_cast<uint64_t>(candidate);
  return true;
}

std::string format_double(double value, int decimals, char separator, bool thousands) {
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  std::string integer, fraction;
  if (uint64_t scaled; exact_decimal(value, decimals, scaled)) {
    std::string digits = std::to_string(scaled);
    if (static_cast<int>(digits.size()) <= decimals)
      digits.insert(0, static_cast<size_t>(decimals + 1) - digits.size(), '0');
    integer = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
    fraction = digits.substr(digits.size() - static_cast<size_t>(decimals));
    return assemble(std::signbit(value), integer, fraction, separator, thousands);
  }
  if (!std::isfinite(value) || !split_double(value, decimals, integer, fraction)) {
    integer = "0";
    fraction.assign(decimals, '0');
    return assemble(false, integer, fraction, separator, thousands);
  }
  return assemble(std::signbit(value), integer, fraction, separator, thousands);
}

}  // namespace

std::string FormatDecimal(Currency value, int decimals) { return value.ToFixed(decimals); }

std::string FormatDecimal(double value, int decimals) {
  return format_double(value, decimals, '.', false);
}

std::string FormatBR(Currency value, int decimals, bool thousands) {
  return format_currency(value, decimals, ',', thousands);
}

std::string FormatBR(double value, int decimals, bool thousands) {
  return format_double(value, decimals, ',', thousands);
}

std::string FormatIntBR(long long value) {
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(magnitude);
  return (value < 0 ? "-" : "") + group_thousands(digits);
}

}  // namespace tarvik::base
