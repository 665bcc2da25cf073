#include "amount.h"

#include <limits>

namespace satemu {

int64_t Pow10(int n) {
  int64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

bool ParseDecimal(std::string_view text, int scale, int64_t* value) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int64_t units = 0;
  int digits = 0;
  int decimals = -1;  // -1: no point seen yet
  for (char c : text) {
    if (c == '.') {
      if (decimals >= 0) return false;
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (++digits > 18) return false;
    if (decimals >= 0 && ++decimals > scale) return false;
    units = units * 10 + (c - '0');
  }
  if (digits == 0 || decimals == 0) return false;  // "", "-", "12."
  if (text.front() == '.') return false;
  int used = decimals < 0 ? 0 : decimals;
  __int128 scaled = static_cast<__int128>(units) * Pow10(scale - used);
  if (scaled > std::numeric_limits<int64_t>::max()) return false;
  *value = negative ? -static_cast<int64_t>(scaled) : static_cast<int64_t>(scaled);
  return true;
}

bool Divide(__int128 num, __int128 den, Rounding rounding, int64_t* result) {
  __int128 q = num / den;
  __int128 r = num % den;
  if (rounding == Rounding::kHalfEven && r != 0) {
    __int128 twice = (r < 0 ? -r : r) * 2;
    bool away = twice > den || (twice == den && (q % 2 != 0));
    if (away) q += num < 0 ? -1 : 1;
  }
  if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min()) {
    return false;
  }
  *result = static_cast<int64_t>(q);
  return true;
}

std::string FormatDecimal(int64_t value, int scale) {
  bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (static_cast<int>(digits.size()) <= scale) {
    digits.insert(0, scale + 1 - digits.size(), '0');
  }
  if (scale > 0) digits.insert(digits.size() - scale, 1, '.');
  return negative ? "-" + digits : digits;
}

}  // namespace satemu
