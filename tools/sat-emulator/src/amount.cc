/*
 * Fixed-point arithmetic on int64 counts of 10^-scale units. ParseDecimal turns text into such a
 * count, and MulDiv multiplies two counts and divides by a positive factor, keeping the product
 * exact in 128 bits and then rounding. FormatDecimal writes a count back as text. Overflow in
 * parsing or multiplying returns false instead of wrapping, and Pow10 supplies the scale factors.
 */
#include "amount.h"

#include <limits>

namespace satemu {

// Multiplies by ten n times; n of 0 or less gives 1.
int64_t Pow10(int n) {
  int64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Digits are gathered into one integer and then scaled by the decimals not written. For "12.1" at
// scale 2, units is 121 and decimals is 1, giving 121 * 10^(2-1) = 1210. The 18-digit limit keeps
// units below 10^18, inside int64.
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
    // Extra decimals fail rather than round: "0.123" at scale 2 is rejected.
    if (decimals >= 0 && ++decimals > scale) return false;
    units = units * 10 + (c - '0');
  }
  if (digits == 0 || decimals == 0) return false;  // "", "-", "12."
  // A leading point, as in ".5", is rejected. text is not empty here because at least one digit
  // was read.
  if (text.front() == '.') return false;
  int used = decimals < 0 ? 0 : decimals;
  int64_t scaled = 0;
  if (__builtin_mul_overflow(units, Pow10(scale - used), &scaled)) return false;
  *value = negative ? -scaled : scaled;
  return true;
}

namespace {

// Works in unsigned, so the magnitude of INT64_MIN, 2^63, can be represented.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : v; }

// a * b as the 128-bit hi:lo, from 32-bit halves.
void Multiply(uint64_t a, uint64_t b, uint64_t* hi, uint64_t* lo) {
  const uint64_t a0 = a & 0xffffffff, a1 = a >> 32, b0 = b & 0xffffffff, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // Each term is below 2^32, so the sum fits in 64 bits. Its low half becomes the upper half of
  // lo, and its carries go into hi.
  const uint64_t middle = (p00 >> 32) + (p01 & 0xffffffff) + (p10 & 0xffffffff);
  *lo = (middle << 32) | (p00 & 0xffffffff);
  *hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

}  // namespace

// Worked example: vBC 599 (5.99) times pPIS 165 (0.0165 at scale 4) over 10^4 is 98835 / 10000.
// That gives q 9 and r 8835; 2r = 17670 > 10000, so half-even rounding gives 10 (0.10).
bool MulDiv(int64_t a, int64_t b, int64_t den, Rounding rounding, int64_t* result) {
  const bool negative = (a < 0) != (b < 0) && a != 0 && b != 0;
  const uint64_t d = static_cast<uint64_t>(den);
  uint64_t hi = 0, lo = 0;
  Multiply(Magnitude(a), Magnitude(b), &hi, &lo);
  // This test also keeps the starting remainder below d, which the loop relies on. A den of 0
  // gives d 0, and the call returns false here.
  if (hi >= d) return false;  // the quotient would need more than 64 bits
  // Long division of hi:lo by d, one bit at a time; the remainder stays below d < 2^63.
  uint64_t q = 0, r = hi;
  for (int bit = 63; bit >= 0; --bit) {
    r = (r << 1) | ((lo >> bit) & 1);
    q <<= 1;
    if (r >= d) {
      r -= d;
      q |= 1;
    }
  }
  // Rounding works on the magnitude: half to even, or toward zero.
  if (rounding == Rounding::kHalfEven && r != 0 && (2 * r > d || (2 * r == d && (q & 1)))) ++q;
  // A negative result may reach a magnitude of 2^63, which is INT64_MIN.
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + negative;
  if (q > limit) return false;
  *result = negative ? static_cast<int64_t>(0 - q) : static_cast<int64_t>(q);
  return true;
}

// Leading zeros pad the digits to at least scale + 1 before the point is inserted. (5, 2) becomes
// "005" and then "0.05"; (-1210, 2) gives "-12.10"; scale 0 adds no point.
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
