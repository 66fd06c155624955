#include "smskit/gsm/sms_text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <unordered_map>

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

struct TNationalTableRow {
  int Language;
  const char* Name;
  const char16_t* Locking;
  const char16_t* Single;
};
#include "smskit/gsm/national_tables.inc"

constexpr char16_t kEscapeCell = 0x1B;

const TNationalTableRow* RowOf(TNationalLanguage language) {
  for (const TNationalTableRow& row : kNationalTableRows)
    if (row.Language == language) return &row;
  return nullptr;
}

// Character -> code for the tables of one shift: a basic code, or an extension code | kExtension.
class TNationalReverse {
 public:
  explicit TNationalReverse(TNationalShift shift) {
    const char16_t* locking = NationalLockingTable(shift.Locking);
    const char16_t* single = NationalSingleTable(shift.Single);
    if (locking == nullptr) locking = kDefaultLocking;
    for (int c = 0; c < 128; ++c) {
      const char16_t ch = locking[c];
      if (ch != 0 && ch != kEscapeCell) codes_.emplace(ch, static_cast<char16_t>(c));  // first one kept
    }
    for (int c = 0; c < 128; ++c) {
      const char16_t ch = single[c];
      if (ch != 0 && ch != kEscapeCell) codes_.emplace(ch, static_cast<char16_t>(kExtension | c));
    }
  }
  char16_t Reverse(char16_t ch) const {
    const auto it = codes_.find(ch);
    return it == codes_.end() ? kNoCode : it->second;
  }

 private:
  std::unordered_map<char16_t, char16_t> codes_;
};

// Appends the GSM codes of `text` through a reverse table (the default tables or a national
// pair), an extension code behind the escape; a character without a code is left out. False
// when one was.
template <class TReverse>
bool AppendGSMCodes(const TReverse& table, std::u16string_view text, std::string& gsm) {
  bool all = true;
  gsm.reserve(gsm.size() + text.size());
  for (char16_t ch : text) {
    const char16_t code = table.Reverse(ch);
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

const TNationalReverse& ReverseOf(TNationalShift shift) {
  // One per pair of tables, made when first asked for; never destroyed.
  static std::array<std::array<std::atomic<TNationalReverse*>, kNationalLanguageCount>, kNationalLanguageCount> made{};
  std::atomic<TNationalReverse*>& slot = made[shift.Locking][shift.Single];
  TNationalReverse* r = slot.load(std::memory_order_acquire);
  if (r == nullptr) {
    auto* fresh = new TNationalReverse(shift);
    if (slot.compare_exchange_strong(r, fresh, std::memory_order_acq_rel))
      r = fresh;
    else
      delete fresh;  // another thread made it first
  }
  return *r;
}

bool ValidLanguage(unsigned id) { return id > 0 && id < kNationalLanguageCount; }

}  // namespace

const char16_t* NationalLockingTable(TNationalLanguage language) {
  if (language == nlNone) return kDefaultLocking;
  const TNationalTableRow* row = RowOf(language);
  return row ? row->Locking : nullptr;
}

const char16_t* NationalSingleTable(TNationalLanguage language) {
  if (language == nlNone) return kDefaultSingle;
  const TNationalTableRow* row = RowOf(language);
  return row ? row->Single : nullptr;
}

const char* NationalLanguageName(TNationalLanguage language) {
  const TNationalTableRow* row = RowOf(language);
  return row ? row->Name : "";
}

bool NationalLanguageByName(std::string_view name, TNationalLanguage& language) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const TNationalTableRow& row : kNationalTableRows)
    if (lower == row.Name) {
      language = static_cast<TNationalLanguage>(row.Language);
      return true;
    }
  return false;
}

bool HasNationalLockingTable(TNationalLanguage language) { return NationalLockingTable(language) != nullptr; }

TNationalShift NationalShiftOfHeader(std::string_view elements) {
  TNationalShift shift;
  while (elements.size() >= 2) {
    const auto iei = static_cast<std::uint8_t>(elements[0]);
    const std::size_t length = static_cast<std::uint8_t>(elements[1]);
    if (elements.size() - 2 < length) break;
    const unsigned id = length == 1 ? static_cast<std::uint8_t>(elements[2]) : 0;
    if (iei == kIEINationalSingleShift && ValidLanguage(id)) shift.Single = static_cast<TNationalLanguage>(id);
    if (iei == kIEINationalLockingShift && ValidLanguage(id) && HasNationalLockingTable(static_cast<TNationalLanguage>(id)))
      shift.Locking = static_cast<TNationalLanguage>(id);
    elements.remove_prefix(2 + length);
  }
  return shift;
}

TNationalShift NationalShiftOfUserData(std::string_view ud, bool udhi) {
  if (!udhi || ud.empty()) return {};
  const std::size_t length = static_cast<std::uint8_t>(ud[0]);
  return NationalShiftOfHeader(ud.substr(1, std::min(length, ud.size() - 1)));
}

std::string NationalShiftElements(TNationalShift shift) {
  std::string elements;
  if (shift.Single != nlNone)
    elements += {static_cast<char>(kIEINationalSingleShift), 1, static_cast<char>(shift.Single)};
  if (shift.Locking != nlNone)
    elements += {static_cast<char>(kIEINationalLockingShift), 1, static_cast<char>(shift.Locking)};
  return elements;
}

std::u16string GSMToWide(std::string_view gsm, TNationalShift shift) {
  if (shift.IsDefault()) return GSMToWide(gsm);
  const char16_t* locking = NationalLockingTable(shift.Locking);
  if (locking == nullptr) locking = kDefaultLocking;
  const char16_t* single = NationalSingleTable(shift.Single);
  auto basic = [locking](std::uint8_t code) {
    const char16_t ch = locking[code];
    return ch == 0 || ch == kEscapeCell ? u' ' : ch;
  };
  std::u16string out;
  out.reserve(gsm.size());
  bool escaped = false;
  for (char b : gsm) {
    const auto code = static_cast<std::uint8_t>(b & 0x7F);
    if (!escaped && code == kGsmEscape) {
      escaped = true;
    } else if (escaped) {
      const char16_t ch = single[code];
      out += ch == 0 || ch == kEscapeCell ? basic(code) : ch;
      escaped = false;
    } else {
      out += basic(code);
    }
  }
  return out;
}

bool WideToGSM(std::u16string_view text, std::string& gsm, TNationalShift shift) {
  if (shift.IsDefault()) return WideToGSM(text, gsm);
  return AppendGSMCodes(ReverseOf(shift), text, gsm);
}

bool FitsGSMAlphabet(std::u16string_view text, TNationalShift shift) {
  if (shift.IsDefault()) return FitsGSMAlphabet(text);
  const TNationalReverse& r = ReverseOf(shift);
  return std::all_of(text.begin(), text.end(), [&r](char16_t ch) { return r.Reverse(ch) != kNoCode; });
}

std::u16string UserDataToWide(std::string_view ud, std::uint8_t dcs, TNationalShift shift) {
  if (DataCodingOf(dcs) == sdcSeptets) return GSMToWide(ud, shift);
  return UserDataToWide(ud, dcs);
}

std::string UserDataToUTF8(std::string_view ud, std::uint8_t dcs, TNationalShift shift) {
  return WideToUTF8(UserDataToWide(ud, dcs, shift));
}

bool WideToUserData(std::u16string_view text, TTextCoding coding, std::string& ud, TNationalShift shift) {
  if (coding == sdcSeptets) return WideToGSM(text, ud, shift);
  return WideToUserData(text, coding, ud);
}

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
  return AppendGSMCodes(Tables(), text, gsm);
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
