#include "base/currency.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/currency_texto.h"

namespace tarvik::base {
namespace {

constexpr int64_t kPowers[] = {10000, 1000, 100, 10, 1};  // ten-thousandths per step

int64_t step_for(int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  return kPowers[decimals];
}

// value / divisor rounded to an integer; `half_even` picks the tie rule.
__int128 divide_rounded(__int128 value, __int128 divisor, bool half_even) {
  __int128 quotient = value / divisor;
  __int128 remainder = value % divisor;
  if (remainder < 0) remainder = -remainder;
  __int128 twice = remainder * 2;
  bool away = twice > divisor || (twice == divisor && (!half_even || (quotient % 2) != 0));
  if (away) quotient += value < 0 ? -1 : 1;
  return quotient;
}

}  // namespace

Currency Currency::FromDouble(double value) {
  if (std::isnan(value)) return Currency();
  if (value * kScale >= 9.2e18) return FromRaw(std::numeric_limits<int64_t>::max());
  if (value * kScale <= -9.2e18) return FromRaw(std::numeric_limits<int64_t>::min());
  // The double is exactly mantissa * 2^exponent, so value * 10000 is an exact fraction
  // whose rounding follows the value held, not the decimal text it was written as:
  // 1.00005 is held a little above the half and 0.00015 a little below it.
  int exponent = 0;
  double fraction = std::frexp(value, &exponent);
  auto mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));  // |mantissa| < 2^53
  exponent -= 53;
  __int128 scaled = static_cast<__int128>(mantissa) * kScale;  // |scaled| < 2^67
  if (exponent >= 0) return FromRaw(static_cast<int64_t>(scaled << exponent));
  if (exponent < -68) return Currency();  // below a quarter of a ten-thousandth
  __int128 divisor = static_cast<__int128>(1) << -exponent;
  return FromRaw(static_cast<int64_t>(divide_rounded(scaled, divisor, true)));
}

Currency Currency::RoundedHalfEven(int decimals) const {
  int64_t step = step_for(decimals);
  return FromRaw(static_cast<int64_t>(divide_rounded(raw_, step, true) * step));
}

Currency Currency::RoundedHalfUp(int decimals) const {
  int64_t step = step_for(decimals);
  return FromRaw(static_cast<int64_t>(divide_rounded(raw_, step, false) * step));
}

namespace {

// raw / Step and raw % Step, with the divisor known to the compiler.
template <int64_t Step>
void dividir(int64_t raw, int64_t& quotient, int64_t& remainder) {
  quotient = raw / Step;
  remainder = raw % Step;
}

}  // namespace

std::string Currency::ToFixed(int decimals) const {
  char buffer[kTextoMoedaMaximo];
  return std::string(FixedInto(*this, buffer, decimals));
}

std::string_view FixedInto(Currency value, char (&buffer)[kTextoMoedaMaximo], int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  // In steps of 10^-decimals, halves away from zero; 64 bits suffice after dividing.
  const int64_t raw = value.raw();
  int64_t step = step_for(decimals);
  int64_t quotient, remainder;
  switch (decimals) {
    case 0:
      dividir<10000>(raw, quotient, remainder);
      break;
    case 1:
      dividir<1000>(raw, quotient, remainder);
      break;
    case 2:
      dividir<100>(raw, quotient, remainder);
      break;
    case 3:
      dividir<10>(raw, quotient, remainder);
      break;
    default:
      dividir<1>(raw, quotient, remainder);
      break;
  }
  uint64_t magnitude =
      quotient < 0 ? 0 - static_cast<uint64_t>(quotient) : static_cast<uint64_t>(quotient);
  if (remainder != 0 && (remainder < 0 ? -remainder : remainder) * 2 >= step) ++magnitude;
  bool negative = raw < 0 && magnitude != 0;
  char* end = buffer + sizeof buffer;
  char* p = end;
  for (int i = 0; i < decimals; ++i, magnitude /= 10)
    *--p = static_cast<char>('0' + static_cast<int>(magnitude % 10));
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  return std::string_view(p, static_cast<size_t>(end - p));
}

Currency operator*(Currency a, Currency b) {
  __int128 product = static_cast<__int128>(a.raw_) * b.raw_;
  return Currency::FromRaw(static_cast<int64_t>(divide_rounded(product, Currency::kScale, true)));
}

}  // namespace tarvik::base
