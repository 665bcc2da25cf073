/*
 * Reads the real-time clock once and splits it with localtime_r, so the date, time and
 * milliseconds all come from the same instant.
 */
#include <time.h>

#include "platform/clock.h"

namespace tarvik::platform {

LocalTime LocalTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  LocalTime time;
  time.Year = local.tm_year + 1900;
  time.Month = local.tm_mon + 1;
  time.Day = local.tm_mday;
  time.Hour = local.tm_hour;
  time.Minute = local.tm_min;
  time.Second = local.tm_sec;
  // Truncates: 999,999,999 ns gives 999.
  time.Millisecond = static_cast<int>(now.tv_nsec / 1000000);
  // tm_gmtoff is in seconds east of UTC: -10800 gives -180.
  time.UtcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
  return time;
}

}  // namespace tarvik::platform
