#include "smskit/gsm/sms_text.h"

#include <array>
#include <cstdint>

#include "smskit/gsm/septets.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/util/unicode.h"

namespace smskit {

namespace {

// GSM 03.38 §6.2.1: the Greek capitals of the basic table, which the 8-bit alphabet reads as a
// middle dot.
struct TGreek {
  std::uint8_t code;
  char16_t letter;
};
constexpr TGreek kGreek[] = {
    {0x10, u'\u0394'}, {0x12, u'\u03A6'}, {0x13, u'\u0393'}, {0x14, u'\u039B'}, {0x15, u'\u03A9'},
    {0x16, u'\u03A0'}, {0x17, u'\u03A8'}, {0x18, u'\u03A3'}, {0x19, u'\u0398'}, {0x1A, u'\u039E'},
};

constexpr char16_t kEuro = u'\u20AC';
constexpr std::uint8_t kISOEuro = 0x80;
constexpr char16_t kNoCode = 0xFFFF;
constexpr char16_t kExtension = 0x100;  // reverse entries: extension code | kExtension

char16_t ISOCharToWide(unsigned char c) { return c == kISOEuro ? kEuro : char16_t{c}; }

// Both directions, derived once from the library's alphabet.
struct TTables {
  std::array<char16_t, 128> basic{};      // GSM code -> character
  std::array<char16_t, 128> extension{};  // extension code -> character (space when unlisted)
  std::array<char16_t, 256> latin{};      // character below U+0100 -> code, or kNoCode
  char16_t euro = kNoCode;
  std::array<char16_t, 128> greekReverse{};  // U+0380.. -> code, or kNoCode

  TTables() {
    latin.fill(kNoCode);
    greekReverse.fill(kNoCode);
    for (int c = 0; c < 128; ++c) {
      const std::string iso = SMStoISO(std::string(1, static_cast<char>(c)));
      basic[c] = iso.empty() ? u' ' : ISOCharToWide(static_cast<unsigned char>(iso[0]));
      const std::string ext = SMStoISO(std::string{static_cast<char>(kGsmEscape), static_cast<char>(c)});
      extension[c] = ext.empty() ? u' ' : ISOCharToWide(static_cast<unsigned char>(ext[0]));
    }
    for (const TGreek& g : kGreek) {
      basic[g.code] = g.letter;
      greekReverse[g.letter - 0x380] = g.code;
    }
    // Reverse: the basic table first, then the listed extension characters.
    for (int c = 0; c < 128; ++c) {
      if (c == kGsmEscape || basic[c] >= 0x100) continue;
      if (latin[basic[c]] == kNoCode) latin[basic[c]] = static_cast<char16_t>(c);
    }
    for (int c = 0; c < 128; ++c) {
      const char16_t ch = extension[c];
      if (ch == u' ') continue;
      const auto code = static_cast<char16_t>(kExtension | c);
      if (ch == kEuro) {
        euro = code;
      } else if (ch < 0x100 && latin[ch] == kNoCode) {
        latin[ch] = code;
      }
    }
    latin[0xB7] = kNoCode;  // the middle dot has no GSM form of its own
    latin[kISOEuro] = kNoCode;  // U+0080 is a control character, not the euro sign
    latin[kGsmEscape] = kNoCode;
  }

  char16_t Reverse(char16_t ch) const {
    if (ch < 0x100) return latin[ch];
    if (ch == kEuro) return euro;
    if (ch >= 0x380 && ch < 0x400) return greekReverse[ch - 0x380];
    return kNoCode;
  }
};

const TTables& Tables() {
  static const TTables tables;
  return tables;
}

}  // namespace

TSMSDataCoding DataCodingOf(std::uint8_t dcs) {
  switch ((dcs >> 2) & 3) {
    case 0: return sdcSeptets;
    case 2: return sdcUCS2;
    default: return sdcOctets;
  }
}

std::uint8_t DCSOf(TSMSDataCoding coding) {
  static constexpr std::uint8_t kDCS[] = {0x04, 0x00, 0x08};  // octets, septets, UCS-2
  return kDCS[coding];
}

std::u16string GSMToWide(std::string_view gsm) {
  const TTables& t = Tables();
  std::u16string out;
  out.reserve(gsm.size());
  bool escaped = false;
  for (char b : gsm) {
    const auto code = static_cast<std::uint8_t>(b & 0x7F);
    if (code == kGsmEscape) {
      escaped = true;
    } else if (escaped) {
      out += t.extension[code];
      escaped = false;
    } else {
      out += t.basic[code];
    }
  }
  return out;
}

bool WideToGSM(std::u16string_view text, std::string& gsm) {
  const TTables& t = Tables();
  bool all = true;
  gsm.reserve(gsm.size() + text.size());
  for (char16_t ch : text) {
    const char16_t code = t.Reverse(ch);
    if (code == kNoCode) {
      all = false;
    } else if (code & kExtension) {
      gsm += static_cast<char>(kGsmEscape);
      gsm += static_cast<char>(code & 0x7F);
    } else {
      gsm += static_cast<char>(code);
    }
  }
  return all;
}

std::u16string ISOToWide(std::string_view iso) {
  std::u16string out;
  out.reserve(iso.size());
  for (char c : iso) out += ISOCharToWide(static_cast<unsigned char>(c));
  return out;
}

std::u16string UserDataToWide(std::string_view ud, std::uint8_t dcs) {
  switch (DataCodingOf(dcs)) {
    case sdcSeptets: return GSMToWide(ud);
    case sdcUCS2: return TSMS::UCS2ToWide(ud);
    case sdcOctets: break;
  }
  return ISOToWide(ud);
}

std::string UserDataToUTF8(std::string_view ud, std::uint8_t dcs) { return WideToUTF8(UserDataToWide(ud, dcs)); }

bool FitsGSMAlphabet(std::u16string_view text) {
  const TTables& t = Tables();
  for (char16_t ch : text)
    if (t.Reverse(ch) == kNoCode) return false;
  return true;
}

TTextCoding ChooseTextCoding(std::u16string_view text) { return FitsGSMAlphabet(text) ? sdcSeptets : sdcUCS2; }

bool WideToUserData(std::u16string_view text, TTextCoding coding, std::string& ud) {
  switch (coding) {
    case sdcSeptets: return WideToGSM(text, ud);
    case sdcUCS2: ud += TSMS::WideToUCS2(text); return true;
    case sdcOctets: break;
  }
  // The inverse of ISOToWide: U+0080 has no form, since 0x80 stands for the euro sign.
  bool all = true;
  ud.reserve(ud.size() + text.size());
  for (char16_t ch : text) {
    if (ch == kEuro)
      ud += static_cast<char>(kISOEuro);
    else if (ch < 0x100 && ch != kISOEuro)
      ud += static_cast<char>(ch);
    else
      all = false;
  }
  return all;
}

}  // namespace smskit
