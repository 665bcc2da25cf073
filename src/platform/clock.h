// The machine's calendar clock, in its local time.
#pragma once

namespace tarvik::platform {

struct LocalTime {
  int Year = 0, Month = 0, Day = 0;                       // month and day from 1
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;  // a leap second reads as 60
  int UtcOffsetMinutes = 0;  // local time minus UTC, summer time included (São Paulo: -180)
};

// The local date and time now, in the machine's time zone.
LocalTime LocalTimeNow();

}  // namespace tarvik::platform
