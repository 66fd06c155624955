// Integer and text conversions and the date and time texts of the platform. Letter case is
// ASCII only: bytes above 127 are left as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "smskit/platform/datetime.h"

namespace smskit {

std::string IntToStr(std::int64_t value);

// Accept optional blanks before the number, an optional sign, and decimal digits or hexadecimal
// digits after "$" or "0x". Anything else, or a value outside the result type, fails.
bool TryStrToInt(std::string_view text, int& value);
bool TryStrToInt64(std::string_view text, std::int64_t& value);
// Raise EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
int StrToIntDef(std::string_view text, int defaultValue);

std::string UIntToHex(std::uint64_t value, int digits);
// Upper-case hexadecimal, at least `digits` digits; a negative value is written as its
// two's complement in the width of its type (IntToHex(-1, 2) is "FFFFFFFF" for an int).
template <class T>
  requires std::is_integral_v<T>
std::string IntToHex(T value, int digits) {
  return UIntToHex(static_cast<std::make_unsigned_t<T>>(value), digits);
}

// White space is every byte up to and including the blank.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// <0, 0, >0 as a compares below, equal to, above b; CompareText ignores letter case.
int CompareStr(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// The platform's short date format is ISO "yyyy-mm-dd" and its long time format "hh:nn:ss",
// whatever the locale, so that log files read the same everywhere.
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
// DateToStr, a blank, TimeToStr.
std::string DateTimeToStr(TDateTime dt);
// Reads what DateTimeToStr (or DateTimeToISO) writes; raises EConvertError for any other text.
TDateTime StrToDateTime(const std::string& text);

}  // namespace smskit
