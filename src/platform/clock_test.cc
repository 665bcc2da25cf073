/*
 * Checks only that each field of the current time lies in its calendar range, since the exact
 * value changes from run to run.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace tarvik::platform {
namespace {

TEST(LocalTimeNow, IsACalendarDateAndTime) {
  const LocalTime now = LocalTimeNow();
  // Fails on a machine whose clock reads before 2024.
  EXPECT_GE(now.Year, 2024);
  EXPECT_GE(now.Month, 1);
  EXPECT_LE(now.Month, 12);
  EXPECT_GE(now.Day, 1);
  EXPECT_LE(now.Day, 31);
  EXPECT_GE(now.Hour, 0);
  EXPECT_LE(now.Hour, 23);
  EXPECT_GE(now.Minute, 0);
  EXPECT_LE(now.Minute, 59);
  EXPECT_GE(now.Second, 0);
  // 60 is allowed for a leap second.
  EXPECT_LE(now.Second, 60);
  EXPECT_GE(now.Millisecond, 0);
  EXPECT_LE(now.Millisecond, 999);
  // Offsets run from UTC-12:00 to UTC+14:00.
  EXPECT_GE(now.UtcOffsetMinutes, -12 * 60);
  EXPECT_LE(now.UtcOffsetMinutes, 14 * 60);
}

}  // namespace
}  // namespace tarvik::platform
