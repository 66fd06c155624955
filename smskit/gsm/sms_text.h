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

#include "smskit/platform/set.h"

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

// ---- National language tables (3GPP TS 23.038 §6.2.1.2.4 and Annex A) ----
//
// A message may name, in its user data header, a national locking shift table (element 0x25: the
// table of the basic codes) and a national single shift table (element 0x24: the table after an
// escape) instead of the default alphabet and its extension. The identifiers are TS 23.038's.
enum TNationalLanguage : std::uint8_t {
  nlNone = 0,  // the default alphabet (or extension table)
  nlTurkish,
  nlSpanish,  // a single shift table only
  nlPortuguese,
  nlBengali,
  nlGujarati,
  nlHindi,
  nlKannada,
  nlMalayalam,
  nlOriya,
  nlPunjabi,
  nlTamil,
  nlTelugu,
  nlUrdu,
};
inline constexpr int kNationalLanguageCount = 14;  // nlNone included
using TNationalLanguages = TSet<TNationalLanguage>;

inline constexpr std::uint8_t kIEINationalSingleShift = 0x24;
inline constexpr std::uint8_t kIEINationalLockingShift = 0x25;

// The tables a message is read (or written) with. The default value is the default alphabet and
// its extension, as without national elements.
struct TNationalShift {
  TNationalLanguage Locking = nlNone;
  TNationalLanguage Single = nlNone;
  bool operator==(const TNationalShift&) const = default;
  bool IsDefault() const { return Locking == nlNone && Single == nlNone; }
};

// "turkish", "spanish", ...; "" for nlNone.
const char* NationalLanguageName(TNationalLanguage language);
// By name (any case); false when there is no such language.
bool NationalLanguageByName(std::string_view name, TNationalLanguage& language);
// Whether the language has a locking shift table (Spanish has a single shift table only).
bool HasNationalLockingTable(TNationalLanguage language);

// The shift named by the elements of a user data header (`elements`: the header without its length
// octet). Unknown identifiers and elements of the wrong length are ignored; a header cut short
// ends the reading.
TNationalShift NationalShiftOfHeader(std::string_view elements);
// The same from user data that starts with a header when `udhi` is set (its length octet first).
TNationalShift NationalShiftOfUserData(std::string_view ud, bool udhi);
// The elements that name `shift`: none for the default tables, three octets for each other table.
std::string NationalShiftElements(TNationalShift shift);

// The routines above, with national tables. A code the locking table leaves undefined reads as a
// space; an escaped code the single shift table leaves undefined reads as the locking table's
// character for it (TS 23.038). With the default shift they are the routines above.
std::u16string GSMToWide(std::string_view gsm, TNationalShift shift);
bool WideToGSM(std::u16string_view text, std::string& gsm, TNationalShift shift);
bool FitsGSMAlphabet(std::u16string_view text, TNationalShift shift);
std::u16string UserDataToWide(std::string_view ud, std::uint8_t dcs, TNationalShift shift);
std::string UserDataToUTF8(std::string_view ud, std::uint8_t dcs, TNationalShift shift);
bool WideToUserData(std::u16string_view text, TTextCoding coding, std::string& ud, TNationalShift shift);

// The compiled table of a language (128 code points indexed by GSM code; 0 where the table defines
// nothing; 0x1B for the escape), or nullptr when the language has no such table. nlNone gives the
// default alphabet and the extension table.
const char16_t* NationalLockingTable(TNationalLanguage language);
const char16_t* NationalSingleTable(TNationalLanguage language);

}  // namespace smskit
