// Currency: a fixed-point amount with four decimals, held as a signed 64-bit count of
// ten-thousandths. Sums and differences are exact; a double becomes an amount by
// rounding its exact binary value to the nearest ten-thousandth, halves to the even
// neighbour.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace tarvik::base {

class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;
  // Whole units (Currency(5) is 5.0000).
  constexpr explicit Currency(int64_t units) : raw_(units * kScale) {}

  static constexpr Currency FromRaw(int64_t ten_thousandths) {
    Currency c;
    c.raw_ = ten_thousandths;
    return c;
  }
  // Nearest ten-thousandth of the value the double holds (0.00015 is held just below
  // the half and gives 0.0001), exact halves to even; NaN gives 0, out-of-range
  // values saturate.
  static Currency FromDouble(double value);

  constexpr int64_t raw() const { return raw_; }
  double ToDouble() const { return static_cast<double>(raw_) / kScale; }
  constexpr bool IsZero() const { return raw_ == 0; }

  // The amount rounded to `decimals` (0..4) places, halves to the even neighbour.
  Currency RoundedHalfEven(int decimals) const;
  // The amount rounded to `decimals` (0..4) places, halves away from zero.
  Currency RoundedHalfUp(int decimals) const;

  // Plain text with "." and exactly `decimals` (0..4) places, halves away from zero
  // ("-1.50", "0.0000").
  std::string ToFixed(int decimals) const;

  constexpr Currency operator-() const { return FromRaw(-raw_); }
  constexpr Currency& operator+=(Currency other) { raw_ += other.raw_; return *this; }
  constexpr Currency& operator-=(Currency other) { raw_ -= other.raw_; return *this; }
  friend constexpr Currency operator+(Currency a, Currency b) { return a += b; }
  friend constexpr Currency operator-(Currency a, Currency b) { return a -= b; }
  // Product rounded to four decimals, halves to even.
  friend Currency operator*(Currency a, Currency b);
  friend constexpr auto operator<=>(Currency a, Currency b) = default;

 private:
  int64_t raw_ = 0;
};

}  // namespace tarvik::base
