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

// "00" to "99", for writing two digits at a time.
constexpr char kPares[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes exactly `n` digits of `value` (below 10^n) ending at `end`; where they begin.
char* casas(uint64_t value, char* end, int n) {
  char* p = end;
  auto par = [&p](uint64_t dois_digitos) {
    *--p = kPares[2 * dois_digitos + 1];
    *--p = kPares[2 * dois_digitos];
  };
  if (n % 2 == 1) {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  for (int pares = n / 2; pares > 1; --pares, value /= 100) par(value % 100);
  if (n >= 2) par(value);  // the first pair: below 100 by now
  return p;
}

// Writes the digits of `value` ending at `end`; where they begin.
char* digitos(uint64_t value, char* end) {
  char* p = end;
  while (value >= 100) {
    const char* par = kPares + 2 * (value % 100);
    value /= 100;
    *--p = par[1];
    *--p = par[0];
  }
  if (value >= 10) {
    *--p = kPares[2 * value + 1];
    *--p = kPares[2 * value];
  } else {
    *--p = static_cast<char>('0' + value);
  }
  return p;
}

// The magnitude in steps of Passo ten-thousandths, halves away from zero, as whole
// units and steps; the divisors known to the compiler.
template <uint64_t Passo>
void em_passos(uint64_t magnitude, uint64_t& inteiro, uint64_t& fracao) {
  const uint64_t passos = (magnitude + Passo / 2) / Passo;
  inteiro = passos / (10000 / Passo);
  fracao = passos % (10000 / Passo);
}

}  // namespace

std::string Currency::ToFixed(int decimals) const {
  char buffer[kTextoMoedaMaximo];
  return std::string(FixedInto(*this, buffer, decimals));
}

std::string_view FixedInto(Currency value, char (&buffer)[kTextoMoedaMaximo], int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  const int64_t raw = value.raw();
  const uint64_t magnitude = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  uint64_t inteiro, fracao;
  switch (decimals) {
    case 0:
      em_passos<10000>(magnitude, inteiro, fracao);
      break;
    case 1:
      em_passos<1000>(magnitude, inteiro, fracao);
      break;
    case 2:
      em_passos<100>(magnitude, inteiro, fracao);
      break;
    case 3:
      em_passos<10>(magnitude, inteiro, fracao);
      break;
    default:
      em_passos<1>(magnitude, inteiro, fracao);
      break;
  }
  char* end = buffer + sizeof buffer;
  char* p = end;
  if (decimals > 0) {
    p = casas(fracao, end, decimals);
    *--p = '.';
  }
  p = digitos(inteiro, p);
  if (raw < 0 && (inteiro != 0 || fracao != 0)) *--p = '-';
  return std::string_view(p, static_cast<size_t>(end - p));
}

Currency operator*(Currency a, Currency b) {
  __int128 product = static_cast<__int128>(a.raw_) * b.raw_;
  return Currency::FromRaw(static_cast<int64_t>(divide_rounded(product, Currency::kScale, true)));
}

}  // namespace tarvik::base
