/*
 * Converts between calendar dates, times of day and TDateTime serial values, and formats them as
 * text. Encoding checks the parts, turns the date into a day count through days_from_civil shifted
 * by kEpochOffset, and adds the time as a fraction of a day. Decoding goes through split, which
 * clamps the value, separates whole days from rounded milliseconds and carries a full day;
 * civil_from_days then rebuilds the date.
 */
#include "base/date_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/exceptions.h"
#include "platform/clock.h"

namespace tarvik::base {
namespace {

constexpr double kMsPerDay = 86400000.0;

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  // Indexed by month - 1, so month must be 1..12; IsValidDate checks this before calling.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Days from 0001-01-01 to the given date (civil-from-days inverse, Howard Hinnant).
long long days_from_civil(int y, int m, int d) {
  // Counts January and February in the previous year, so a year runs from March to February and
  // the leap day falls at its end.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March: (153 * months + 2) / 5 gives the days in the months
  // before, e.g. (153 * 1 + 2) / 5 = 31 for April.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;  // days since 1970-01-01
}

DateParts civil_from_days(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // Months 1 and 2 belong to the next calendar year in the March-based count, hence the added
  // year.
  return DateParts{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Subtracting this from a Unix day count gives a TDateTime day, and adding it converts back; it is
// -25569, so 1970-01-01 is day 25569.
const long long kEpochOffset = days_from_civil(1899, 12, 30);  // 1899-12-30 in Unix days

// Splits into whole days and rounded milliseconds of the day.
void split(TDateTime value, long long& days, long long& ms) {
  // Beyond 0001-01-01 .. 9999-12-31 nothing is a date; clamp instead of overflowing.
  if (!std::isfinite(value)) value = 0;
  if (value < -693594.0) value = -693594.0;
  if (value > 2958466.0) value = 2958466.0;
  // Truncation goes toward zero and the time is the fraction's magnitude, so -1.25 is day -1 at
  // 06:00 (0.25 * 86400000 = 21600000 ms).
  double whole = std::trunc(value);
  days = static_cast<long long>(whole);
  ms = std::llround(std::fabs(value - whole) * kMsPerDay);
  if (ms >= static_cast<long long>(kMsPerDay)) {  // 23:59:59.9996 rounds into the next day
    ms = 0;
    // For -1.999999999 the milliseconds round to a full day, so the day moves away from zero to -2
    // at 00:00.
    days += value < 0 ? -1 : 1;
  }
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (!IsValidDate(year, month, day)) return false;
  // 1900-01-01 gives 2, since 1899-12-31 is day 1.
  out = static_cast<double>(days_from_civil(year, month, day) - kEpochOffset);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    return false;
  out = ((hour * 3600.0 + minute * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) {
    char text[64];
    std::snprintf(text, sizeof text, "Data inválida: %04d-%02d-%02d", year, month, day);
    throw EConvertError(text);
  }
  return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime result;
  if (!TryEncodeTime(hour, minute, second, millisecond, result)) {
    char text[64];
    std::snprintf(text, sizeof text, "Hora inválida: %02d:%02d:%02d", hour, minute, second);
    throw EConvertError(text);
  }
  return result;
}

TDateTime EncodeDateTime(const DateParts& date, const TimeParts& time) {
  TDateTime day = EncodeDate(date.year, date.month, date.day);
  TDateTime fraction = EncodeTime(time.hour, time.minute, time.second, time.millisecond);
  // Before day 0 the time is subtracted because split reads the fraction's magnitude: day -1 at
  // 06:00 becomes -1.25.
  return day < 0 ? day - fraction : day + fraction;
}

DateParts DecodeDate(TDateTime value) {
  long long days, ms;
  split(value, days, ms);
  // split's day counts from 1899-12-30; adding kEpochOffset makes it the Unix day count
  // civil_from_days expects.
  return civil_from_days(days + kEpochOffset);
}

TimeParts DecodeTime(TDateTime value) {
  long long days, ms;
  split(value, days, ms);
  TimeParts t;
  t.millisecond = static_cast<int>(ms % 1000);
  long long seconds = ms / 1000;
  t.second = static_cast<int>(seconds % 60);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.hour = static_cast<int>(seconds / 3600);
  return t;
}

TDateTime DateOf(TDateTime value) {
  long long days, ms;
  split(value, days, ms);
  // Uses split's carried day, so a time that rounds to midnight yields the next day.
  return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime value) {
  long long days, ms;
  split(value, days, ms);
  return static_cast<double>(ms) / kMsPerDay;
}

TDateTime Now() {
  const platform::LocalTime now = platform::LocalTimeNow();
  return EncodeDateTime(DateParts{now.Year, now.Month, now.Day},
                        TimeParts{now.Hour, now.Minute, std::min(now.Second, 59), now.Millisecond});
}

int UtcOffsetMinutesNow() { return platform::LocalTimeNow().UtcOffsetMinutes; }

std::string FormatDateTime(std::string_view format, TDateTime value) {
  DateParts date = DecodeDate(value);
  TimeParts time = DecodeTime(value);
  std::string out;
  auto number = [&out](int n, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, n);
    out += text;
  };
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c == '"') {
      size_t end = format.find('"', i + 1);
      // An unclosed quote copies the rest of the format; i then passes the end and the loop stops.
      if (end == std::string_view::npos) end = format.size();
      out.append(format.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    switch (c) {
      case 'd': number(date.day, run >= 2 ? 2 : 1); break;
      case 'm': number(date.month, run >= 2 ? 2 : 1); break;
      // One or two y letters give the two-digit year (2024 gives 24); three or more give four
      // digits.
      case 'y': run >= 3 ? number(date.year, 4) : number(date.year % 100, 2); break;
      case 'h': number(time.hour, run >= 2 ? 2 : 1); break;
      case 'n': number(time.minute, run >= 2 ? 2 : 1); break;
      case 's': number(time.second, run >= 2 ? 2 : 1); break;
      // 'z' and 'zz' print the milliseconds unpadded (45); 'zzz' pads them to three (045).
      case 'z': number(time.millisecond, run >= 3 ? 3 : 1); break;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

}  // namespace tarvik::base
