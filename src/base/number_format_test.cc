/*
 * Tests fixed-decimal formatting of amounts and doubles in two ways. Hand-picked cases are checked
 * directly, and thousands of generated values are compared against by_definition, a slow reference
 * that rounds the shortest round-trip fixed text digit by digit, at several decimal counts. The
 * pt-BR forms and the lenient parsing of decimals and integers are checked as well.
 */
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "base/number_parse.h"

namespace tarvik::base {
namespace {

TEST(NumberFormat, FixedDecimalsHalfAwayFromZero) {
  EXPECT_EQ(FormatDecimal(2.5, 2), "2.50");
  EXPECT_EQ(FormatDecimal(2.5, 3), "2.500");
  // The double nearest 2.675 lies slightly below it. Its shortest text is still "2.675", and the
  // half in that text rounds up.
  EXPECT_EQ(FormatDecimal(2.675, 2), "2.68");
  EXPECT_EQ(FormatDecimal(-2.675, 2), "-2.68");
  EXPECT_EQ(FormatDecimal(0.0, 2), "0.00");
  // -0.001 rounds to zero, and a zero result carries no minus sign.
  EXPECT_EQ(FormatDecimal(-0.001, 2), "0.00");
  // Rounding up carries through every digit and adds a new leading 1.
  EXPECT_EQ(FormatDecimal(999.995, 2), "1000.00");
  EXPECT_EQ(FormatDecimal(1e-7, 3), "0.000");
  EXPECT_EQ(FormatDecimal(123456789.125, 2), "123456789.13");
  EXPECT_EQ(FormatDecimal(Currency(-1), 2), "-1.00");
  EXPECT_EQ(FormatDecimal(Currency::FromDouble(0.0165), 4), "0.0165");
}

// The rule from its definition: the shortest text that reads back as the value, in
// fixed notation, rounded half away from zero at `decimals` places.
std::string by_definition(double value, int decimals) {
  // 400 bytes hold the fixed text of any double. The largest has 309 integer digits, and the
  // smallest needs 324 places after the point.
  char text[400];
  auto end =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed).ptr;
  std::string digits(text, end);
  size_t point = digits.find('.');
  // A whole number gets a point appended, so the splitting below works the same way for every
  // value.
  if (point == std::string::npos) point = digits.size(), digits += '.';
  // Appending decimals + 1 zeros guarantees that the kept places and the rounding digit exist even
  // when the text has fewer places.
  digits.append(static_cast<size_t>(decimals) + 1, '0');
  digits.erase(point, 1);
  std::string kept = digits.substr(0, point + static_cast<size_t>(decimals));
  // For example, 2.675 at 2 places becomes "2675000" with point 1. kept is "267", and digit 3 is
  // '5', so kept becomes "268" and the result is "2.68".
  if (digits[point + static_cast<size_t>(decimals)] >= '5') {
    size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    // When every kept digit was 9, as with 999.995 giving "99999", the digits become "00000". A 1
    // is prefixed and the integer part grows by one digit, giving "1000.00".
    if (i == 0)
      kept.insert(0, 1, '1'), ++point;
    else
      ++kept[i - 1];
  }
  std::string out = kept.substr(0, point);
  // Leading zeros are dropped, but at least one digit is kept, so "0" stays.
  out.erase(0, std::min(out.find_first_not_of('0'), out.size() - 1));
  if (decimals > 0) out += "." + kept.substr(point);
  // A result of only zeros gets no sign, which covers both -0.0 and a small negative value that
  // rounds away.
  bool zero = out.find_first_not_of("0.") == std::string::npos;
  return (value < 0 && !zero ? "-" : "") + out;
}

TEST(NumberFormat, DoublesAsTheirShortestTextRounded) {
  // Prices and quantities as a sale holds them, halves in text and in binary, values
  // just off a decimal, and values past the digits a double holds exactly.
  std::vector<double> values = {12.1,
                                0.1 + 0.2,
                                1.005,
                                2.5,
                                -2.5,
                                0.125,
                                1e-7,
                                -0.0,
                                9.995,
                                1234.565,
                                1e13,
                                1e14,
                                1e15 + 2,
                                5e-324,
                                0.5e-2,
                                99999999999999.0,
                                123456789012.345,
                                4.35,
                                8.675};
  // Cent amounts from -1000.00 to 1000.00 in steps of 0.07 mostly read back exactly as decimals.
  for (int cents = -100000; cents <= 100000; cents += 7) values.push_back(cents / 100.0);
  // These values carry long binary fractions off the decimal grid, so at most decimal counts they
  // fail the exact-decimal check and take the shortest-text path.
  for (int i = 1; i < 2000; ++i) values.push_back(i * 0.001 + 17.0 / 3.0);
  // ASSERT stops at the first mismatch instead of reporting thousands.
  for (double value : values)
    for (int decimals : {0, 1, 2, 3, 4, 10, 15})
      ASSERT_EQ(FormatDecimal(value, decimals), by_definition(value, decimals))
          << value << " with " << decimals;
}

TEST(NumberFormat, PtBr) {
  EXPECT_EQ(FormatBR(Currency::FromDouble(1234.5), 2), "1.234,50");
  EXPECT_EQ(FormatBR(Currency::FromDouble(1234.5), 2, false), "1234,50");
  // The sign stays in front of the grouped digits, and only the integer part is grouped.
  EXPECT_EQ(FormatBR(Currency::FromDouble(-1234567.891), 3), "-1.234.567,891");
  EXPECT_EQ(FormatBR(12.1, 2), "12,10");
  // With 0 decimals no "," is written.
  EXPECT_EQ(FormatBR(100.0, 0), "100");
  EXPECT_EQ(FormatIntBR(1234567), "1.234.567");
  EXPECT_EQ(FormatIntBR(-1000), "-1.000");
}

TEST(NumberParse, Lenient) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"1234.5", 1234.5}, {"1234,5", 1234.5}, {"1.234,50", 1234.5}, {"1,234.50", 1234.5},
      {" 12.10 ", 12.1},  {"-3,25", -3.25},   {"1.234.567,8", 1234567.8}, {"abc", std::nullopt},
      {"", std::nullopt}, {"1.2x", std::nullopt}, {"+2", 2.0},   {"inf", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimalLenient(c.text), c.value) << c.text;
  EXPECT_EQ(StrToFloatDef("x", 7), 7);
  EXPECT_EQ(ParseInt(" 42 "), 42);
  EXPECT_EQ(ParseInt("4 2"), std::nullopt);
  // The value exceeds 32 bits, so from_chars reports out of range.
  EXPECT_EQ(ParseInt("99999999999"), std::nullopt);
  EXPECT_EQ(StrToIntDef("-5", 0), -5);
}

}  // namespace
}  // namespace tarvik::base
