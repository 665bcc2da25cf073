/*
 * Checks Currency against raw ten-thousandth counts: FromDouble rounding the binary value a double
 * holds, its saturation and NaN, exact sums, half-even products, both rounding modes and ToFixed
 * text up to the ends of the int64_t range. Table cases print their input on failure.
 */
#include "base/currency.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tarvik::base {
namespace {

TEST(Currency, FromDoubleRoundsTheValueHeld) {
  // Decimal halves are not halves once held as doubles: each rounds by the side of the
  // half its binary value lies on. Only dyadic values such as 0.03125 are exact halves.
  struct Case {
    double value;
    int64_t raw;
  } cases[] = {
      {1.0, 10000},         {12.1, 121000},     {0.0165, 165},      {-1.5, -15000},
      {1e-9, 0},            {5e-324, 0},        {-0.0, 0},          {0.1 * 3, 3000},
      {1.00005, 10001},     {-1.00005, -10001}, {2.00005, 20000},   {0.00005, 1},
      {0.00015, 1},         {-0.00015, -1},     {0.00025, 3},       {0.00035, 3},
      {1.04505, 10451},     {1.04515, 10452},   {123456.78905, 1234567891},
      {0.03125, 312},       {0.09375, 938},     {-0.03125, -312},   {-0.09375, -938},
      {54 * 13.45 / 100, 72630},
  };
  // Worked halves: 0.03125 is exactly 312.5 ten-thousandths and goes to the even 312, and 0.09375
  // is 937.5 and goes to 938. Both 0.00025 and 0.00035 give 3, because their doubles lie on
  // opposite sides of the half.
  for (const Case& c : cases) EXPECT_EQ(Currency::FromDouble(c.value).raw(), c.raw) << c.value;
}

TEST(Currency, FromDoubleSaturates) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(Currency::FromDouble(1e300).raw(), kMax);
  EXPECT_EQ(Currency::FromDouble(-std::numeric_limits<double>::infinity()).raw(), kMin);
  EXPECT_EQ(Currency::FromDouble(std::nan("")).raw(), 0);
  // 9e14 units are 9e18 ten-thousandths, still below the int64_t maximum of about 9.22e18, so this
  // value converts without saturating.
  EXPECT_EQ(Currency::FromDouble(9e14).raw(), 9000000000000000000);
}

TEST(Currency, SumsAreExact) {
  Currency sum;
  // Each 0.1 becomes exactly 1000 ten-thousandths, so 1000 of them give 1,000,000, which is
  // Currency(100).
  for (int i = 0; i < 1000; ++i) sum += Currency::FromDouble(0.1);
  EXPECT_EQ(sum, Currency(100));
  EXPECT_EQ(Currency::FromDouble(0.3) - Currency::FromDouble(0.1), Currency::FromDouble(0.2));
}

TEST(Currency, ProductRoundsHalvesToEven) {
  // 0.0165 * 9.92 = 0.16368 -> 0.1637; 0.5 * 0.0005 = 0.00025 -> 0.0002
  EXPECT_EQ((Currency::FromDouble(0.0165) * Currency::FromDouble(9.92)).raw(), 1637);
  // Raw 5000 times 5 scales to 2.5 ten-thousandths and goes to the even 2; the next case is -7.5
  // and goes to -8.
  EXPECT_EQ((Currency::FromDouble(0.5) * Currency::FromDouble(0.0005)).raw(), 2);
  EXPECT_EQ((Currency::FromDouble(-0.5) * Currency::FromDouble(0.0015)).raw(), -8);
}

TEST(Currency, RoundingAndFixedText) {
  Currency half = Currency::FromDouble(1.045);
  // 1.045 converts to raw 10450, an exact half at two places, so half-even gives 1.04 and half-up
  // gives 1.05.
  EXPECT_EQ(half.RoundedHalfEven(2), Currency::FromDouble(1.04));
  EXPECT_EQ(half.RoundedHalfUp(2), Currency::FromDouble(1.05));
  EXPECT_EQ(Currency::FromDouble(10.545).RoundedHalfEven(2), Currency::FromDouble(10.54));
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {1, 4, "1.0000"},    {2.5, 2, "2.50"},   {2.5, 3, "2.500"},    {-1, 2, "-1.00"},
      {1.045, 2, "1.05"},  {-1.045, 2, "-1.05"}, {0.0049, 2, "0.00"}, {-0.004, 2, "0.00"},
      {999.995, 2, "1000.00"}, {7.5, 0, "8"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Currency::FromDouble(c.value).ToFixed(c.decimals), c.text) << c.value;
}

// At zero places, INT64_MAX rounds 922337203685477.5807 up to ...478, an amount whose raw count
// would not fit in int64_t.
TEST(Currency, FixedTextAtTheEdgesOfTheRange) {
  struct Case {
    int64_t raw;
    int decimals;
    const char* text;
  } cases[] = {
      {INT64_MAX, 4, "922337203685477.5807"},
      {INT64_MAX, 2, "922337203685477.58"},
      {INT64_MAX, 0, "922337203685478"},
      {INT64_MIN, 4, "-922337203685477.5808"},
      {INT64_MIN, 3, "-922337203685477.581"},
      {-50, 2, "-0.01"},
      {-49, 2, "0.00"},
      {99995, 3, "10.000"},
      {123456789, 1, "12345.7"},
      {123456789, -1, "12346"},      // taken as 0
      {123456789, 9, "12345.6789"},  // taken as 4
      {1000000, 2, "100.00"},
      {-10000, 0, "-1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Currency::FromRaw(c.raw).ToFixed(c.decimals), c.text) << c.raw;
}

}  // namespace
}  // namespace tarvik::base
