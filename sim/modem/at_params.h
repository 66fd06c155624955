// Reading AT command parameters as the modem simulator's command handlers do (V.25ter §5.3).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace smskit::simat {

std::string Upper(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string Trim(std::string_view s);  // blanks at both ends

// Parameters split at commas outside double quotes, each trimmed, quotes kept.
std::vector<std::string> SplitParams(std::string_view s);
bool IsQuoted(std::string_view s);
std::string Unquote(std::string_view s);
std::string Quote(std::string_view s);

// A decimal number of at most six digits within [lo, hi]; `value` is left alone when it is not.
bool ToInt(std::string_view s, int& value, int lo = 0, int hi = 65535);

std::string Digits(std::string_view number);  // the digits of a number, "+1 555" -> "1555"
bool ValidNumber(std::string_view s);        // digits with an optional leading +

// The lists of a range answer such as AT+CNMI=?'s "(0-2),(0-3),(0,2),(0-2),(0,1)".
std::vector<std::set<int>> ParseRanges(std::string_view text);

}  // namespace smskit::simat
