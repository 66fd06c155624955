// Date-time values: a day count whose whole part counts days since 30 December 1899 and whose
// fraction is the time of day. Durations use the same unit (one hour = 1/24).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace smskit {

using TDateTime = double;

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerDay = 24 * 60;
inline constexpr int SecsPerDay = 24 * 60 * 60;
inline constexpr std::int64_t MSecsPerDay = 24LL * 60 * 60 * 1000;
// Days from 30 December 1899 to 1 January 1970.
inline constexpr int UnixDateDelta = 25569;

// Encoding raises EConvertError for a field out of range (month 13, hour 24, 30 February, ...).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);

void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);

// The value as whole milliseconds since 30 December 1899 (rounded), and back.
std::int64_t DateTimeToMSecs(TDateTime dt);
TDateTime MSecsToDateTime(std::int64_t ms);

TDateTime UnixToDateTime(std::int64_t seconds);
std::int64_t DateTimeToUnix(TDateTime dt);

// The calendar fields of `tm` (as gmtime_r/localtime_r fill them) plus `msec` milliseconds; raises
// EConvertError for a field out of range.
TDateTime TmToDateTime(const std::tm& tm, int msec = 0);

// The current local date-time, and today's date (time 0).
TDateTime Now();
TDateTime Date();

// ISO 8601 text without zone: 2003-03-05T14:07:09 (milliseconds appended when not 0).
std::string DateTimeToISO(TDateTime dt);
// Parses YYYY-MM-DD[THH:MM[:SS[.mmm]]]; raises EConvertError on anything else.
TDateTime ISOToDateTime(const std::string& text);

}  // namespace smskit
