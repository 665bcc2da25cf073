/*
 * Takes the local date and time from GetLocalTime and derives the UTC offset from the time zone's
 * biases.
 */
#include <windows.h>

#include "platform/clock.h"

namespace tarvik::platform {

LocalTime LocalTimeNow() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  LocalTime time;
  time.Year = local.wYear;
  time.Month = local.wMonth;
  time.Day = local.wDay;
  time.Hour = local.wHour;
  time.Minute = local.wMinute;
  time.Second = local.wSecond;
  time.Millisecond = local.wMilliseconds;
  TIME_ZONE_INFORMATION zone{};
  const DWORD kind = GetTimeZoneInformation(&zone);
  // Bias is in minutes: Bias 180 with standard bias 0 gives an offset of -180.
  LONG bias = zone.Bias;  // UTC = local + bias
  // Only the bias for the period in effect is added; an unknown period uses Bias alone.
  if (kind == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  if (kind == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  time.UtcOffsetMinutes = -static_cast<int>(bias);
  return time;
}

}  // namespace tarvik::platform
