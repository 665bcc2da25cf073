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
  return time;
}

}  // namespace tarvik::platform
