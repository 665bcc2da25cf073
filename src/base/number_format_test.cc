#include "base/number_format.h"

#include <gtest/gtest.h>

#include "base/number_parse.h"

namespace tarvik::base {
namespace {

TEST(NumberFormat, FixedDecimalsHalfAwayFromZero) {
  EXPECT_EQ(FormatDecimal(2.5, 2), "2.50");
  EXPECT_EQ(FormatDecimal(2.5, 3), "2.500");
  EXPECT_EQ(FormatDecimal(2.675, 2), "2.68");
  EXPECT_EQ(FormatDecimal(-2.675, 2), "-2.68");
  EXPECT_EQ(FormatDecimal(0.0, 2), "0.00");
  EXPECT_EQ(FormatDecimal(-0.001, 2), "0.00");
  EXPECT_EQ(FormatDecimal(999.995, 2), "1000.00");
  EXPECT_EQ(FormatDecimal(1e-7, 3), "0.000");
  EXPECT_EQ(FormatDecimal(123456789.125, 2), "123456789.13");
  EXPECT_EQ(FormatDecimal(Currency(-1), 2), "-1.00");
  EXPECT_EQ(FormatDecimal(Currency::FromDouble(0.0165), 4), "0.0165");
}

TEST(NumberFormat, PtBr) {
  EXPECT_EQ(FormatBR(Currency::FromDouble(1234.5), 2), "1.234,50");
  EXPECT_EQ(FormatBR(Currency::FromDouble(1234.5), 2, false), "1234,50");
  EXPECT_EQ(FormatBR(Currency::FromDouble(-1234567.891), 3), "-1.234.567,891");
  EXPECT_EQ(FormatBR(12.1, 2), "12,10");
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
  EXPECT_EQ(ParseInt("99999999999"), std::nullopt);
  EXPECT_EQ(StrToIntDef("-5", 0), -5);
}

}  // namespace
}  // namespace tarvik::base
