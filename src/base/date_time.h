// TDateTime: days since 1899-12-30 as a double, the time of day as the fraction;
// 0 stands for no date. Calendar helpers in the proleptic Gregorian calendar.
#pragma once

#include <string>
#include <string_view>

namespace tarvik::base {

using TDateTime = double;

struct DateParts {
  int year = 1899, month = 12, day = 30;
};
struct TimeParts {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

bool IsValidDate(int year, int month, int day);
// False (and `out` untouched) for an impossible date or time.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
// Raise EConvertError for an impossible date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(const DateParts& date, const TimeParts& time);

DateParts DecodeDate(TDateTime value);
// Milliseconds are rounded, so 14:30:05 stored as a fraction decodes as 14:30:05.000.
TimeParts DecodeTime(TDateTime value);

TDateTime DateOf(TDateTime value);  // the day, at 00:00:00
TDateTime TimeOf(TDateTime value);  // the time of day, on day 0

// The local date and time of the machine.
TDateTime Now();
// The machine's local time minus UTC now, in minutes (São Paulo: -180).
int UtcOffsetMinutesNow();

// Formats with the pt-BR tokens: d dd m mm yy yyyy h hh n nn s ss z zzz; "/" and ":"
// stay as they are (the pt-BR separators); text in double quotes is copied; any
// other character is copied. "dd/mm/yyyy hh:nn:ss" gives "28/12/2024 08:32:57".
std::string FormatDateTime(std::string_view format, TDateTime value);

}  // namespace tarvik::base
