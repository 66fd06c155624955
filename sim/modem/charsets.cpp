/*
 * Converts text between GSM codes, Unicode and the TE character sets. UTF-16 is the meeting point:
 * TeToUnicode and UnicodeToTe handle the TE side, GsmToUnicode and UnicodeToGsm the GSM side, and
 * GsmToTe and TeToGsm chain the two. UserDataText reads a message's user data, choosing the
 * national tables from its header before it decodes septets. The tables are constant and no state
 * is kept between calls.
 */
#include "sim/modem/charsets.h"

#include <array>

#include "sim/modem/at_params.h"
#include "sim/modem/sim_tpdu.h"

namespace smskit::simat {

namespace {

constexpr char kEscape = 0x1B;
constexpr char16_t kUnknown = u'?';

// GSM 03.38 §6.2.1, the default alphabet by code (0x1B: the escape to the extension table).
constexpr std::array<char16_t, 128> kGsmBasic = {
    u'@',    u'\u00A3', u'$',     u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC',
    u'\u00F2', u'\u00C7', u'\n',    u'\u00D8', u'\u00F8', u'\r',    u'\u00C5', u'\u00E5',
    u'\u0394', u'_',    u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8',
    u'\u03A3', u'\u0398', u'\u039E', u'\u00A0', u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9',
    u' ',    u'!',    u'"',    u'#',    u'\u00A4', u'%',    u'&',    u'\'',
    u'(',    u')',    u'*',    u'+',    u',',    u'-',    u'.',    u'/',
    u'0',    u'1',    u'2',    u'3',    u'4',    u'5',    u'6',    u'7',
    u'8',    u'9',    u':',    u';',    u'<',    u'=',    u'>',    u'?',
    u'\u00A1', u'A',    u'B',    u'C',    u'D',    u'E',    u'F',    u'G',
    u'H',    u'I',    u'J',    u'K',    u'L',    u'M',    u'N',    u'O',
    u'P',    u'Q',    u'R',    u'S',    u'T',    u'U',    u'V',    u'W',
    u'X',    u'Y',    u'Z',    u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7',
    u'\u00BF', u'a',    u'b',    u'c',    u'd',    u'e',    u'f',    u'g',
    u'h',    u'i',    u'j',    u'k',    u'l',    u'm',    u'n',    u'o',
    u'p',    u'q',    u'r',    u's',    u't',    u'u',    u'v',    u'w',
    u'x',    u'y',    u'z',    u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0',
};

// The extension table: the code after the escape and its character.
struct TExtension {
  // Compared with codes already masked to seven bits, so an entry must stay below 0x80 to be
  // found.
  char Code;
  char16_t Char;
};
constexpr TExtension kGsmExtension[] = {
    {0x0A, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
    {0x3C, u'['},  {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, u'\u20AC'},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool FindCharset(std::string_view name, TCharset& charset) {
  for (std::size_t i = 0; i < std::size(kCharsetNames); ++i)
    if (EqualsNoCase(name, kCharsetNames[i])) {
      // The index becomes the enum value, so kCharsetNames and TCharset must keep the same order:
      // "ucs2" matches index 2, which is csUCS2. Without a match the caller's value is left alone.
      charset = static_cast<TCharset>(i);
      return true;
    }
  return false;
}

const char* CharsetName(TCharset charset) { return kCharsetNames[charset]; }

std::u16string GsmToUnicode(std::string_view codes) {
  std::u16string out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // The mask drops the top bit, which also keeps the index inside the 128-entry table.
    unsigned char c = static_cast<unsigned char>(codes[i]) & 0x7F;
    if (c != kEscape) {
      out += kGsmBasic[c];
      continue;
    }
    if (i + 1 == codes.size()) {
      out += kUnknown;
      break;
    }
    // The code after the escape is consumed here, so the loop does not read it again as a basic
    // code: 0x1B 0x65 gives one euro sign. A code the extension table lacks stays "?".
    char next = static_cast<char>(codes[++i] & 0x7F);
    char16_t ch = kUnknown;
    for (const TExtension& e : kGsmExtension)
      if (e.Code == next) ch = e.Char;
    out += ch;
  }
  return out;
}

namespace {

struct TTurkish {
  char Code;
  char16_t Char;
};
// 3GPP TS 23.038 A.3.1: where the Turkish locking shift table differs from the default alphabet.
constexpr TTurkish kTurkishLocking[] = {
    {0x04, u'\u20AC'}, {0x07, u'\u0131'}, {0x0B, u'\u011E'}, {0x0C, u'\u011F'},
    {0x1C, u'\u015E'}, {0x1D, u'\u015F'}, {0x40, u'\u0130'}, {0x60, u'\u00E7'},
};
// A.2.1: the Turkish single shift table.
constexpr TTurkish kTurkishSingle[] = {
    {0x0A, u'\f'},     {0x14, u'^'},       {0x28, u'{'},       {0x29, u'}'},       {0x2F, u'\\'},
    {0x3C, u'['},       {0x3D, u'~'},       {0x3E, u']'},       {0x40, u'|'},       {0x47, u'\u011E'},
    {0x49, u'\u0130'}, {0x53, u'\u015E'}, {0x63, u'\u00E7'}, {0x65, u'\u20AC'}, {0x67, u'\u011F'},
    {0x69, u'\u0131'}, {0x73, u'\u015F'},
};

}  // namespace

// The two shifts work independently. Locking replaces a few basic codes, single shift replaces the
// table behind the escape, and with locking alone an escape still reads the default extension
// table.
std::u16string GsmToUnicode(std::string_view codes, bool turkishLocking, bool turkishSingle) {
  if (!turkishLocking && !turkishSingle) return GsmToUnicode(codes);
  // Looks in the short list of differences first and falls back to the default alphabet, so 0x1D
  // is U+015F with locking and U+00E6 without. The caller must pass a masked code.
  auto basic = [turkishLocking](char c) {
    if (turkishLocking)
      for (const TTurkish& t : kTurkishLocking)
        if (t.Code == c) return t.Char;
    return kGsmBasic[static_cast<unsigned char>(c)];
  };
  std::u16string out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const char c = static_cast<char>(codes[i] & 0x7F);
    if (c != kEscape) {
      out += basic(c);
      continue;
    }
    if (i + 1 == codes.size()) break;
    const char next = static_cast<char>(codes[++i] & 0x7F);
    // Zero marks "not found"; no entry of the single shift table maps to it.
    char16_t ch = 0;
    if (turkishSingle) {
      for (const TTurkish& t : kTurkishSingle)
        if (t.Code == next) ch = t.Char;
      if (ch == 0) ch = basic(next);  // an undefined single shift code: the locking table's character
    } else {
      ch = kUnknown;
      for (const TExtension& e : kGsmExtension)
        if (e.Code == next) ch = e.Char;
    }
    out += ch;
  }
  return out;
}

// The first octet is the length, and the header, if there is one, starts right after it. The
// output is written only on the paths that return true.
bool UserDataText(std::uint8_t dcs, bool udhi, std::string_view userData, std::u16string& text) {
  if (userData.empty()) return false;
  const std::size_t length = static_cast<unsigned char>(userData[0]);
  const std::string_view ud = userData.substr(1);
  const int alphabet = simtpdu::Alphabet(dcs);
  if (alphabet == 1) return false;  // 8-bit data
  std::size_t header = 0;  // octets, with the length octet
  bool locking = false, single = false;
  if (udhi) {
    // The header's own length octet is not included in its value, hence the extra one; a header
    // that claims more octets than are present is malformed.
    if (ud.empty() || static_cast<unsigned char>(ud[0]) + 1u > ud.size()) return false;
    header = static_cast<unsigned char>(ud[0]) + 1u;
    // Walks the elements as identifier, length, value. The header 03 24 01 01 makes four octets in
    // all: the element at 1 has one value octet, ends exactly at 4 and turns on the single shift.
    // Other identifiers are stepped over by their length.
    for (std::size_t i = 1; i + 1 < header;) {
      const auto iei = static_cast<unsigned char>(ud[i]);
      const std::size_t len = static_cast<unsigned char>(ud[i + 1]);
      if (i + 2 + len > header) return false;
      // Only language value 1 selects the Turkish tables; with another value the text is read
      // through the default ones.
      if (len == 1 && static_cast<unsigned char>(ud[i + 2]) == 1) {
        if (iei == 0x25) locking = true;
        if (iei == 0x24) single = true;
      }
      i += 2 + len;
    }
  }
  if (alphabet == 2) {
    const std::string_view octets = ud.substr(std::min(header, ud.size()));
    text.clear();
    // Two octets make one UTF-16 unit, high octet first: 01 5F is U+015F. An odd octet at the end
    // is ignored.
    for (std::size_t i = 0; i + 1 < octets.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(octets[i]) << 8 | static_cast<unsigned char>(octets[i + 1]));
    return true;
  }
  // Septets: the header and its fill bits take the first ceil(header * 8 / 7) septets.
  const std::string codes = simtpdu::UnpackSeptets(ud, length);
  // Adding 6 before dividing rounds up: a header of 6 octets is 48 bits, and 54 / 7 gives 7
  // septets, the last one completed by a fill bit.
  const std::size_t skip = (header * 8 + 6) / 7;
  if (skip > codes.size()) return false;
  text = GsmToUnicode(std::string_view(codes).substr(skip), locking, single);
  return true;
}

std::string UnicodeToGsm(std::u16string_view text) {
  std::string out;
  for (char16_t ch : text) {
    bool found = false;
    // The escape's own slot holds a no-break space in the table. It is passed over, since writing
    // 0x1B for that character would make the next code an extension code.
    for (std::size_t c = 0; c < kGsmBasic.size() && !found; ++c)
      if (kGsmBasic[c] == ch && c != static_cast<std::size_t>(kEscape)) {
        out += static_cast<char>(c);
        found = true;
      }
    for (const TExtension& e : kGsmExtension)
      if (!found && e.Char == ch) {
        out += kEscape;
        out += e.Code;
        found = true;
      }
    if (!found) out += '?';
  }
  return out;
}

// The output is cleared first, so after a failure it no longer holds its old text and may hold the
// characters read before the bad digit.
bool TeToUnicode(TCharset charset, std::string_view text, std::u16string& out) {
  out.clear();
  switch (charset) {
    case csGSM:
      out = GsmToUnicode(text);
      return true;
    case csIRA:
      for (char c : text) out += static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : kUnknown;
      return true;
    case csLatin1:
      // Latin-1 bytes equal their code points; going through unsigned char keeps 0xE9 from being
      // sign-extended.
      for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
      return true;
    case csUCS2:
      if (text.size() % 4 != 0) return false;
      for (std::size_t i = 0; i < text.size(); i += 4) {
        int v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
          int d = HexDigit(text[i + k]);
          if (d < 0) return false;
          // Builds the unit digit by digit: 015F runs through 0, 1, 21 and ends at 351, which is
          // U+015F.
          v = v * 16 + d;
        }
        out += static_cast<char16_t>(v);
      }
      return true;
  }
  return false;
}

std::string UnicodeToTe(TCharset charset, std::u16string_view text) {
  std::string out;
  switch (charset) {
    case csGSM:
      return UnicodeToGsm(text);
    case csIRA:
      for (char16_t ch : text) out += ch < 0x80 ? static_cast<char>(ch) : '?';
      return out;
    case csLatin1:
      for (char16_t ch : text) out += ch < 0x100 ? static_cast<char>(ch) : '?';
      return out;
    case csUCS2:
      for (char16_t ch : text) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        // Takes the highest four bits first, so the result always has four digits, leading zeros
        // included. A character outside the 16-bit range is two units and gives eight.
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(ch >> shift) & 0xF];
      }
      return out;
  }
  return out;
}

std::string GsmToTe(TCharset charset, std::string_view codes) {
  // GSM codes pass unchanged, because a trip through Unicode would turn an undefined escape
  // sequence into "?".
  return charset == csGSM ? std::string(codes) : UnicodeToTe(charset, GsmToUnicode(codes));
}

bool TeToGsm(TCharset charset, std::string_view text, std::string& codes) {
  if (charset == csGSM) {
    codes.clear();
    for (char c : text) codes += static_cast<char>(c & 0x7F);
    return true;
  }
  std::u16string unicode;
  // On malformed input the caller's codes stay as they were.
  if (!TeToUnicode(charset, text, unicode)) return false;
  codes = UnicodeToGsm(unicode);
  return true;
}

std::string TeToAscii(TCharset charset, std::string_view text) {
  std::u16string unicode;
  // "+1555" has five characters and so cannot be UCS2 hex; it is returned as given.
  if (charset != csUCS2 || text.empty() || !TeToUnicode(charset, text, unicode)) return std::string(text);
  std::string ascii;
  for (char16_t ch : unicode) {
    // Valid hex can still be a plain number: "1555" would decode to U+1555, which is not ASCII, so
    // the original text is kept, while "002B0031" becomes "+1".
    if (ch < 0x20 || ch >= 0x80) return std::string(text);
    ascii += static_cast<char>(ch);
  }
  return ascii;
}

std::string AsciiToTe(TCharset charset, std::string_view text) {
  if (charset != csUCS2) return std::string(text);
  // Each char is widened directly, so the text must be ASCII.
  return UnicodeToTe(charset, std::u16string(text.begin(), text.end()));
}

}  // namespace smskit::simat
