// The device's own arithmetic and check digits, as tables.
#include <gtest/gtest.h>

#include "amount.h"
#include "check_digits.h"
#include "device.h"
#include "sale_calc.h"
#include "sale_rules.h"

namespace satemu {
namespace {

// Each row pairs the first 43 digits of an access key with the expected 44th digit.
TEST(AccessKeyDigit, OfficialExampleAndSampleKeys) {
  struct Case {
    const char* key43;
    int digit;
  } cases[] = {
      {"5206043300991100250655012000000780026730161", 5},  // requirements, sum 644
      {"3524126089285800013059001445364010694574752", 2},
      {"3524126089285800013059001445364010708787031", 6},
      {"3524126089285800013059001445364010718596066", 2},
      {"3524126089285800013059001445364010775856252", 0},
      {"3524126089285800013059001445366003923737871", 4},
      {"3511120276757900014859858380105015186583399", 2},
  };
  // For the first row, 644 mod 11 is 6 and 11 − 6 gives the expected 5.
  for (const Case& c : cases) EXPECT_EQ(AccessKeyDigit(c.key43), c.digit) << c.key43;
}

TEST(CheckDigits, RegistrationNumbersAndCodes) {
  // Each valid number is paired with the same number with its last digit changed, which must fail.
  EXPECT_TRUE(IsValidCnpj("60892858000130"));
  EXPECT_TRUE(IsValidCnpj("11222333000181"));
  EXPECT_FALSE(IsValidCnpj("11222333000182"));
  // Numbers made of one repeated digit and a 13-digit CNPJ must be refused.
  EXPECT_FALSE(IsValidCnpj("00000000000000"));
  EXPECT_FALSE(IsValidCnpj("1122233300018"));
  EXPECT_TRUE(IsValidCpf("52998224725"));
  EXPECT_FALSE(IsValidCpf("52998224724"));
  EXPECT_FALSE(IsValidCpf("11111111111"));
  EXPECT_TRUE(IsValidIeSaoPaulo("103583675116"));
  EXPECT_TRUE(IsValidIeSaoPaulo("110042490114"));
  EXPECT_FALSE(IsValidIeSaoPaulo("110042490115"));
  EXPECT_FALSE(IsValidIeSaoPaulo("111111111111"));
  EXPECT_TRUE(IsValidGtin("7891000315507"));
  EXPECT_TRUE(IsValidGtin("96385074"));
  EXPECT_FALSE(IsValidGtin("7891000315508"));
  // A non-numeric value such as SEM GTIN must be refused.
  EXPECT_FALSE(IsValidGtin("SEM GTIN"));
  EXPECT_TRUE(IsValidMunicipio("3550308"));  // São Paulo
  EXPECT_FALSE(IsValidMunicipio("3550307"));
}

// ParseDecimal turns text into an integer count of units at the given scale: "12.10" at scale 2 is
// 1210 and "3" is 300.
TEST(Decimal, ParsesTheSchemaFormsAndNothingElse) {
  struct Case {
    const char* text;
    int scale;
    bool ok;
    int64_t value;
  } cases[] = {
      {"12.10", 2, true, 1210},
      {"0.0165", 4, true, 165},
      {"3", 2, true, 300},
      {"-1.50", 2, true, -150},
      {"12.345", 2, false, 0},
      {"", 2, false, 0},
      {"1.", 2, false, 0},
      {".5", 2, false, 0},
      {"1,50", 2, false, 0},
      {"1e5", 2, false, 0},
      {"1234567890123456789", 0, false, 0},
  };
  // More fraction digits than the scale, a bare leading or trailing point, a comma or an exponent
  // must all fail, and so must a 19-digit integer at scale 0, though it fits in int64_t.
  for (const Case& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(ParseDecimal(c.text, c.scale, &value), c.ok) << c.text;
    // The value is compared only on success; a failed parse makes no promise about it.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // FormatDecimal writes the full scale, a leading 0 and the sign.
  EXPECT_EQ(FormatDecimal(5, 2), "0.05");
  EXPECT_EQ(FormatDecimal(-1210, 2), "-12.10");
  EXPECT_EQ(FormatDecimal(0, 2), "0.00");
}

// MulDiv computes a × b / den with the given rounding and reports through its bool whether the
// result fits in int64_t.
TEST(Rounding, TiesGoToTheEvenNeighbourAndTruncationCuts) {
  struct Case {
    int64_t a, b, den;
    Rounding rounding;
    int64_t expected;
  } cases[] = {
      {1375, 760, 10000, Rounding::kHalfEven, 104},    // COFINS 13.75 x 0.0760 = 1.045 -> 1.04
      {13875, 760, 10000, Rounding::kHalfEven, 1054},  // 138.75 x 0.0760 = 10.545 -> 10.54
      {1055, 1, 10, Rounding::kHalfEven, 106},         // 105.5 -> 106
      {1045, 1, 10, Rounding::kHalfEven, 104},         // 104.5 -> 104
      {1046, 1, 10, Rounding::kHalfEven, 105},
      {-1045, 1, 10, Rounding::kHalfEven, -104},
      {1045, -1, 10, Rounding::kHalfEven, -104},
      {1999, 1, 10, Rounding::kTruncate, 199},
      {-1999, 1, 10, Rounding::kTruncate, -199},
      {0, -5, 10, Rounding::kHalfEven, 0},
      // Products past 64 bits: 18 digits of quantity times 18 of price.
      {999999999999999999, 999999999999999999, 1000000000000000000, Rounding::kTruncate,
       999999999999999998},
      {999999999999999999, 999999999999999999, 1000000000000000000, Rounding::kHalfEven,
       999999999999999998},
      {-999999999999999999, 500000000000000001, 1000000000000000000, Rounding::kHalfEven,
       -500000000000000000},
      {INT64_MAX, 2, 2, Rounding::kHalfEven, INT64_MAX},
      {INT64_MIN + 1, 2, 2, Rounding::kTruncate, INT64_MIN + 1},
  };
  // The 18-digit rows need the product kept wider than 64 bits: (10^18 − 1)² / 10^18 is 10^18 − 2
  // plus a tiny fraction, so both roundings give 999999999999999998.
  for (const Case& c : cases) {
    int64_t result = 0;
    ASSERT_TRUE(MulDiv(c.a, c.b, c.den, c.rounding, &result)) << c.a << " * " << c.b;
    EXPECT_EQ(result, c.expected) << c.a << " * " << c.b << " / " << c.den;
  }
  int64_t result = 0;
  // INT64_MAX × 4 / 2 and a 36-digit product over 10 do not fit in int64_t and must be refused.
  EXPECT_FALSE(MulDiv(INT64_MAX, 4, 2, Rounding::kHalfEven, &result));
  EXPECT_FALSE(MulDiv(999999999999999999, 999999999999999999, 10, Rounding::kTruncate, &result));
}

TEST(Apportion, ProportionalSharesWithTheLeftoverOnTheLargest) {
  struct Case {
    int64_t amount;
    std::vector<int64_t> weights, shares;
  } cases[] = {
      {100, {1000, 1000, 1000}, {34, 33, 33}},  // 33.33 each, 1 cent left to the first largest
      {100, {1000, 2000}, {33, 67}},            // 33.33 / 66.67
      {1000, {1210, 1180}, {506, 494}},         // 5.0627 / 4.9372
      {5, {100, 100}, {3, 2}},                  // 2.5 each rounds to 2 (even), +1 to the first
      {15, {100, 100}, {7, 8}},                 // 7.5 -> 8 (even) twice, -1 from the first
      {0, {100, 200}, {0, 0}},
      {50, {0, 0}, {0, 0}},
      {300, {0, 500, 1000}, {0, 100, 200}},  // an item outside the apportionment
  };
  for (const Case& c : cases) {
    // A zero weight gets a zero share, as in the last row.
    std::vector<int64_t> shares = Apportion(c.amount, c.weights);
    EXPECT_EQ(shares, c.shares) << c.amount;
    int64_t sum = 0;
    for (int64_t s : shares) sum += s;
    // When every weight is zero nothing is shared out, so the shares need not add up to the
    // amount.
    if (c.weights != std::vector<int64_t>(c.weights.size(), 0)) {
      EXPECT_EQ(sum, c.amount);
    }
  }
}

TEST(Lockout, DoublesEveryThirdWrongCodeUpTo4096Minutes) {
  struct Case {
    int attempts, minutes;
  } cases[] = {{1, 0},   {2, 0},    {3, 2},     {4, 0},     {6, 4}, {9, 8},
               {12, 16}, {27, 512}, {33, 2048}, {36, 4096}, {37, 0}};
  // Each third wrong code doubles the lockout: attempt 27 is the ninth multiple of 3, giving 2^9 =
  // 512 minutes, while attempts not divisible by 3, such as 4 and 37, lock nothing.
  for (const Case& c : cases) EXPECT_EQ(LockoutMinutes(c.attempts), c.minutes) << c.attempts;
}

TEST(PlainNumber, FollowsTheSchemaPatterns) {
  // A fraction one digit short, a sign, a missing point and too many integer digits are each
  // refused.
  EXPECT_TRUE(IsPlainNumber("1.0000", 11, 4, 4));
  EXPECT_FALSE(IsPlainNumber("1.000", 11, 4, 4));
  EXPECT_TRUE(IsPlainNumber("12.345", 12, 2, 3));
  EXPECT_FALSE(IsPlainNumber("-1.00", 13, 2, 2));
  EXPECT_FALSE(IsPlainNumber("1", 13, 2, 2));
  EXPECT_TRUE(IsPlainNumber("0.0165", 1, 1, 4));
  EXPECT_FALSE(IsPlainNumber("10.0165", 1, 1, 4));
}

}  // namespace
}  // namespace satemu
