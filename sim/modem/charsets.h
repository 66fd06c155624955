// The TE character sets of AT+CSCS (GSM 07.07 §5.5), through Unicode to and from GSM
// default-alphabet codes (GSM 03.38 §6.2.1, one code per byte, the extension table behind 0x1B).
// Written apart from the library's alphabet on purpose, as the rest of the simulator is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace smskit::simat {

enum TCharset {
  csGSM,     // the GSM codes themselves
  csIRA,     // ITU-T T.50 (ASCII)
  csUCS2,    // UCS-2 (UTF-16 here), four hexadecimal digits a character
  csLatin1,  // ISO 8859-1
};

// The names AT+CSCS takes and shows, in the order AT+CSCS=? lists them.
inline constexpr const char* kCharsetNames[] = {"GSM", "IRA", "UCS2", "8859-1"};
bool FindCharset(std::string_view name, TCharset& charset);  // case-insensitive
const char* CharsetName(TCharset charset);

// GSM codes to Unicode and back; a character without a code becomes "?".
std::u16string GsmToUnicode(std::string_view codes);
// The same through the Turkish national tables of 3GPP TS 23.038 (locking shift A.3.1 for the basic
// codes, single shift A.2.1 after an escape), each when its user-data-header element names it.
std::u16string GsmToUnicode(std::string_view codes, bool turkishLocking, bool turkishSingle);
// The text of TP-UD (its TP-UDL first, as TSubmit/TDeliver keep it) coded as `dcs` says, with the
// national elements of its header when `udhi` is set: false when it is not text or is malformed.
bool UserDataText(std::uint8_t dcs, bool udhi, std::string_view userData, std::u16string& text);
std::string UnicodeToGsm(std::u16string_view text);

// Text in a TE character set to Unicode (false on malformed UCS2 hex) and back; a character the
// set cannot show becomes "?".
bool TeToUnicode(TCharset charset, std::string_view text, std::u16string& out);
std::string UnicodeToTe(TCharset charset, std::u16string_view text);

// GSM codes as a TE character set shows them, and back (false on malformed input).
std::string GsmToTe(TCharset charset, std::string_view codes);
bool TeToGsm(TCharset charset, std::string_view text, std::string& codes);

// A string parameter such as a number, "+1555", as the TE character set sends and shows it. In
// UCS2 a parameter that is not the hexadecimal form of ASCII text is taken as it stands, as devices
// take a plain number there too.
std::string TeToAscii(TCharset charset, std::string_view text);
std::string AsciiToTe(TCharset charset, std::string_view text);

}  // namespace smskit::simat
