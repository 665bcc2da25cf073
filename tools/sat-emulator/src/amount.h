// Fixed-point decimals as the device computes them: exact integers scaled by a
// power of ten, rounded half to even (ABNT NBR 5891) or truncated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace satemu {

enum class Rounding { kHalfEven, kTruncate };

// 10^n for 0 <= n <= 18.
int64_t Pow10(int n);

// Reads a plain decimal ("12.10", "-3", "0.0165", at most 18 digits) as a count of
// 10^-scale units. Fails on anything else, including more decimals than `scale`.
bool ParseDecimal(std::string_view text, int scale, int64_t* value);

// a * b / den (den > 0) rounded to an integer, the product kept exact in 128 bits
// (by hand: 32-bit Windows has no 128-bit integer); fails when the result leaves int64.
bool MulDiv(int64_t a, int64_t b, int64_t den, Rounding rounding, int64_t* result);

// "12.10" for (1210, 2); a minus sign for negative values.
std::string FormatDecimal(int64_t value, int scale);

}  // namespace satemu
