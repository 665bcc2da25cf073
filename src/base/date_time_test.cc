/*
 * Checks TDateTime encoding against known serial numbers, the rejection of impossible dates and
 * times, a round trip through decoding and splitting, and formatting with the pt-BR tokens.
 */
#include "base/date_time.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"

namespace tarvik::base {
namespace {

TEST(DateTime, EncodesDaysSince18991230) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  // 1899-12-30 is day 0 and 1899-12-31 is day 1, so 1900-01-01 is 2.
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2024, 12, 28), 45654);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0), 0.5);
}

TEST(DateTime, RejectsImpossibleDatesAndTimes) {
  // 2023 is not a leap year while 2024 is, so only the first throws.
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
  EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(10, 60, 0), EConvertError);
}

TEST(DateTime, DecodesAndSplits) {
  TDateTime value = EncodeDateTime({2024, 5, 10}, {14, 30, 5, 0});
  DateParts d = DecodeDate(value);
  TimeParts t = DecodeTime(value);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 5);
  EXPECT_EQ(d.day, 10);
  EXPECT_EQ(t.hour, 14);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 5);
  EXPECT_EQ(t.millisecond, 0);
  EXPECT_EQ(DateOf(value), EncodeDate(2024, 5, 10));
  EXPECT_DOUBLE_EQ(TimeOf(value), EncodeTime(14, 30, 5));
}

TEST(DateTime, FormatsWithPtBrTokens) {
  TDateTime value = EncodeDateTime({2024, 12, 28}, {8, 32, 57, 45});
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", value), "28/12/2024 08:32:57");
  // 45 ms under 'zzz' gives 045, and 'yy' gives 24.
  EXPECT_EQ(FormatDateTime("dd/mm/yy hh:nn:ss:zzz", value), "28/12/24 08:32:57:045");
  EXPECT_EQ(FormatDateTime("yyyymmdd\"T\"hhnnss", value), "20241228T083257");
}

}  // namespace
}  // namespace tarvik::base
