/*
 * Converts between calendar fields, Unix seconds, ISO text and a floating-point day count.
 * Encoding checks the fields, turns the date into a day number and adds the time as a fraction of
 * a day. Decoding goes through Split, which rounds to whole milliseconds before the date and the
 * time are taken apart, so both see the same rounding. Before 30 December 1899 the whole part is
 * negative while the fraction still counts forward from midnight, so code that joins or splits the
 * two treats the sign separately.
 */
#include "smskit/platform/datetime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"

namespace smskit {

namespace {

// Days since 1 January 1970 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is taken to start in March, so January and February count as part of the year before
  // and a leap day comes last.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
  // negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: 1 March gives 0 and 1 April gives (153 + 2) / 5 = 31. Adding -3 to the
  // unsigned month wraps round to the right value.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1 January 1970, era 4 and day 135080 within it give 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March, so 0 to 9 are March to December, and 10 and 11 are January and
  // February of the next calendar year.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Splits a value into whole days and milliseconds of the day; the time of a negative value is
// its fraction's magnitude, as the day-count convention has it.
void Split(TDateTime dt, std::int64_t& days, std::int64_t& ms) {
  if (dt >= 0) {
    // Rounding the total, not just the fraction, lets a time within half a millisecond of midnight
    // carry into the next day instead of giving 24:00.
    std::int64_t total = std::llround(dt * static_cast<double>(MSecsPerDay));
    days = total / MSecsPerDay;
    ms = total % MSecsPerDay;
  } else {
    double whole = std::trunc(dt);
    days = static_cast<std::int64_t>(whole);
    // For -1.25 the day is -1 and the time is 0.25 of a day, 21600000 ms, which is 06:00 on 29
    // December 1899.
    ms = std::llround(std::fabs(dt - whole) * static_cast<double>(MSecsPerDay));
    if (ms >= MSecsPerDay) {
      ms -= MSecsPerDay;
      // A fraction that rounds up to a full day moves away from zero: -1.9999999999 becomes day -2
      // at 00:00.
      --days;
    }
  }
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // On failure the result is left untouched.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                               UnixDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  // The 60.0 keeps the sum in floating point; 06:00 gives 21600000 / 86400000 = 0.25.
  result = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / static_cast<double>(MSecsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r))
    throw EConvertError(Format("Invalid argument to date encode: %d-%d-%d", year, month, day));
  return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r))
    throw EConvertError(Format("Invalid argument to time encode: %d:%d:%d.%d", hour, min, sec, msec));
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  TDateTime d = EncodeDate(year, month, day);
  TDateTime t = EncodeTime(hour, min, sec, msec);
  // A negative day needs its time subtracted for Split to read it back: day -1 at 06:00 is -1.25,
  // not -0.75.
  return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  std::int64_t days, ms;
  Split(dt, days, ms);
  CivilFromDays(days - UnixDateDelta, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  std::int64_t days, ms;
  Split(dt, days, ms);
  msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  sec = static_cast<int>(ms % 60);
  ms /= 60;
  min = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, min, sec, msec);
}

int DayOfWeek(TDateTime dt) {
  std::int64_t days, ms;
  Split(dt, days, ms);
  // 30 December 1899 was a Saturday.
  std::int64_t w = (days + 6) % 7;
  // The remainder keeps the sign of its left side: day -7 gives -1, which becomes 6 and is
  // returned as 7, a Saturday.
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

std::int64_t DateTimeToMSecs(TDateTime dt) {
  std::int64_t days, ms;
  Split(dt, days, ms);
  // The time takes the sign of the day, so -1.25 gives -86400000 - 21600000 = -108000000, and
  // MSecsToDateTime turns that back into -1.25.
  return days * MSecsPerDay + (days < 0 ? -ms : ms);
}

TDateTime MSecsToDateTime(std::int64_t ms) { return static_cast<double>(ms) / static_cast<double>(MSecsPerDay); }

TDateTime UnixToDateTime(std::int64_t seconds) {
  return static_cast<double>(seconds) / SecsPerDay + UnixDateDelta;
}

std::int64_t DateTimeToUnix(TDateTime dt) {
  // The product is seldom an exact whole number in floating point, so it is rounded; cutting it
  // off could lose a second.
  return std::llround((dt - UnixDateDelta) * static_cast<double>(SecsPerDay));
}

TDateTime TmToDateTime(const std::tm& tm, int msec) {
  // tm_year counts from 1900 and tm_mon from 0. A tm_sec of 60, allowed for a leap second, raises
  // EConvertError.
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, msec);
}

TDateTime Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::time_t secs = tv.tv_sec;
  std::tm local{};
  localtime_r(&secs, &local);
  // Whole division drops the microseconds, so the value stays within the 0 to 999 that EncodeTime
  // accepts.
  return TmToDateTime(local, static_cast<int>(tv.tv_usec / 1000));
}

TDateTime Date() { return std::floor(Now()); }

std::string DateTimeToISO(TDateTime dt) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
  char buf[40];
  if (ms != 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
  return buf;
}

TDateTime ISOToDateTime(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  int used = 0;
  const char* t = text.c_str();
  // %n stores the characters read and is not counted in the result. Requiring 10 refuses short
  // forms: "2003-3-5" yields three numbers but only 8 characters.
  bool ok = std::sscanf(t, "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 && used == 10;
  if (ok && text.size() > 10) {
    int u2 = 0;
    if (text[10] != 'T' && text[10] != ' ') ok = false;
    else if (std::sscanf(t + 11, "%2d:%2d%n", &h, &mi, &u2) == 2 && u2 == 5) {
      // The date, the separator and HH:MM take up positions 0 to 15, so seconds start at 16; a
      // text that ends there keeps 0 seconds.
      std::size_t pos = 16;
      if (pos < text.size()) {
        int u3 = 0;
        if (std::sscanf(t + pos, ":%2d%n", &s, &u3) == 1 && u3 == 3) {
          pos += 3;
          if (pos < text.size()) {
            int u4 = 0;
            // All three digits are required, so ".5" is refused and not read as 5 ms.
            if (std::sscanf(t + pos, ".%3d%n", &ms, &u4) == 1 && u4 == 4) pos += 4;
            else ok = false;
          }
        } else {
          ok = false;
        }
        // Refuses text left over after the milliseconds, such as a zone letter.
        if (pos != text.size()) ok = false;
      }
    } else {
      ok = false;
    }
  }
  if (!ok) throw EConvertError(Format("'%s' is not a valid date and time", text));
  // The pattern checks only the layout; "2003-02-30" gets this far and is refused by EncodeDate.
  return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

}  // namespace smskit
