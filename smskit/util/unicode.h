// Conversions between UTF-8, UTF-16 (the library's wide strings) and the library's 8-bit text
// (ISO 8859-1 with the euro sign at the Windows-1252 position 0x80, the form the GSM alphabet
// converts to and from).
#pragma once

#include <string>
#include <string_view>

namespace smskit {

// UTF-8 to UTF-16. Malformed sequences become U+FFFD; characters outside the basic plane become
// surrogate pairs.
std::u16string UTF8ToWide(std::string_view utf8);
// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string WideToUTF8(std::u16string_view wide);

// 8-bit text to UTF-8: 0x80 is the euro sign, every other byte the Latin-1 character of its value.
std::string ISOToUTF8(std::string_view iso);
// UTF-8 to 8-bit text. Returns false (and leaves out the character) for every character that has
// no 8-bit form, so callers can tell whether the text fits.
bool UTF8ToISO(std::string_view utf8, std::string& iso);

}  // namespace smskit
