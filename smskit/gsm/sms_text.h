// The library's one text policy: user data under a data coding scheme to Unicode text and back,
// and the coding a text is sent in.
//
// 7-bit user data is GSM text (one GSM 03.38 code per byte, extension characters as the escape
// followed by their code) and reads as every character of the default alphabet, the Greek capitals
// and the extension table included; 8-bit user data reads as the library's 8-bit text (ISO 8859-1,
// the euro sign at 0x80); UCS-2 user data is UTF-16, high byte first, so characters outside the
// basic plane travel as surrogate pairs. SMStoISO/ISOtoSMS (smskit/gsm/septets.h) stay for callers
// who want ISO 8859-1 and accept what it cannot hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace smskit {

// How user data is coded, by bits 3-2 of the data coding scheme (GSM 03.38 §4): GSM codes one
// per byte, octets, or UCS-2 pairs. Bits 3-2 are read in every coding group, as Is7Bit does.
enum TSMSDataCoding { sdcOctets, sdcSeptets, sdcUCS2 };
// The name the text routines use for it.
using TTextCoding = TSMSDataCoding;

TSMSDataCoding DataCodingOf(std::uint8_t dcs);
// The data coding scheme of the general group, no message class, for a coding.
std::uint8_t DCSOf(TSMSDataCoding coding);

// GSM text to UTF-16. An unlisted extension code reads as a space; a trailing escape yields
// nothing; bytes of 128 or more are read by their low seven bits.
std::u16string GSMToWide(std::string_view gsm);
// UTF-16 to GSM text. Returns false, leaving the character out, for every character the alphabet
// cannot express (the middle dot included: it would arrive as the Greek Delta).
bool WideToGSM(std::u16string_view text, std::string& gsm);
// The library's 8-bit text (ISO 8859-1, euro sign at 0x80) to UTF-16.
std::u16string ISOToWide(std::string_view iso);

// The text of user data (its header already taken off) coded as `dcs` says.
std::u16string UserDataToWide(std::string_view ud, std::uint8_t dcs);
std::string UserDataToUTF8(std::string_view ud, std::uint8_t dcs);

// Whether the GSM default alphabet (with its extension table) holds every character of the text.
bool FitsGSMAlphabet(std::u16string_view text);
// The coding a text is sent in: 7-bit when the GSM alphabet holds every character, else UCS-2.
TTextCoding ChooseTextCoding(std::u16string_view text);
// The user data of the text in `coding`. Returns false, leaving the character out, for every
// character the coding cannot express (for UCS-2 none: every UTF-16 unit has its pair of octets).
bool WideToUserData(std::u16string_view text, TTextCoding coding, std::string& ud);

}  // namespace smskit
