#include "smskit/gsm/ussd.h"

#include <cstdint>

#include "smskit/gsm/at_engine.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/gsm_messages.h"
#include "smskit/gsm/septets.h"
#include "smskit/gsm/sms_text.h"
#include "smskit/platform/sysutils.h"
#include "smskit/util/unicode.h"

namespace smskit {

namespace {

struct TStatusText {
  int Status;
  const char* Text;
  bool Error;
};
constexpr TStatusText kStatusTexts[] = {
    {.Status = usdDone, .Text = "no further action required", .Error = false},
    {.Status = usdFurtherAction, .Text = "further action required", .Error = false},
    {.Status = usdTerminated, .Text = "terminated by the network", .Error = false},
    {.Status = usdOtherClient, .Text = "another local client has answered", .Error = true},
    {.Status = usdNotSupported, .Text = "operation not supported", .Error = true},
    {.Status = usdNetworkTimeOut, .Text = "network time-out", .Error = true},
};

constexpr std::size_t kMaxSeptets = 182;  // 160 octets
constexpr std::size_t kMaxUCS2 = 80;
constexpr std::uint8_t kCR = 0x0D;

const char* const kCodingNames[] = {"plain text", "GSM 7-bit packed as hex", "UCS-2 as hex"};

// The alphabet of a cell-broadcast data coding scheme (TS 23.038 §5).
TSMSDataCoding Alphabet(int dcs) {
  if (dcs < 0 || dcs > 0xFF) return sdcSeptets;
  const int group = dcs >> 4;
  const int bits = (dcs >> 2) & 3;
  if (dcs == 0x11) return sdcUCS2;  // UCS-2 after a language indication
  if ((group & 0xC) == 0x4 || group == 0x9) return bits == 2 ? sdcUCS2 : bits == 1 ? sdcOctets : sdcSeptets;
  if (group == 0xF) return (dcs & 0x04) ? sdcOctets : sdcSeptets;
  return sdcSeptets;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool FromHex(std::string_view hex, std::string& octets) {
  if (hex.size() % 2 != 0) return false;
  octets.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    octets.push_back(static_cast<char>(hi << 4 | lo));
  }
  return true;
}

std::string ToHex(std::string_view octets) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : octets) {
    const auto b = static_cast<std::uint8_t>(c);
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

std::string UCS2Hex(std::u16string_view text) {
  std::string octets;
  for (char16_t c : text) {
    octets.push_back(static_cast<char>(c >> 8));
    octets.push_back(static_cast<char>(c & 0xFF));
  }
  return ToHex(octets);
}

bool FromUCS2Hex(std::string_view hex, std::string& utf8) {
  std::string octets;
  if (!FromHex(hex, octets) || octets.size() % 2 != 0) return false;
  std::u16string text;
  for (std::size_t i = 0; i < octets.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(octets[i]) << 8 | static_cast<std::uint8_t>(octets[i + 1])));
  utf8 = WideToUTF8(text);
  return true;
}

// TS 23.038 §6.1.2.3.1: seven spare bits at the end are filled with a CR, which the reader drops.
std::string PackUSSD(std::string gsm) {
  if (gsm.size() % 8 == 7) gsm.push_back(static_cast<char>(kCR));
  std::string packed(PackedOctets(gsm.size()), '\0');
  PackSeptets(reinterpret_cast<const std::uint8_t*>(gsm.data()), gsm.size(), reinterpret_cast<std::uint8_t*>(packed.data()));
  return packed;
}

std::string UnpackUSSD(std::string_view packed) {
  std::string gsm(SeptetsIn(packed.size()), '\0');
  UnpackSeptets(reinterpret_cast<const std::uint8_t*>(packed.data()), gsm.size(), reinterpret_cast<std::uint8_t*>(gsm.data()));
  if (!gsm.empty() && gsm.size() % 8 == 0 && gsm.back() == static_cast<char>(kCR)) gsm.pop_back();
  return gsm;
}

bool IsASCII(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

const char* USSDStatusText(int status) {
  for (const TStatusText& t : kStatusTexts)
    if (t.Status == status) return t.Text;
  return "unknown status";
}

bool USSDStatusIsError(int status) {
  for (const TStatusText& t : kStatusTexts)
    if (t.Status == status) return t.Error;
  return true;
}

std::string USSDEncode(std::string_view text, TUSSDCoding coding) {
  const std::u16string wide = UTF8ToWide(text);
  const char* codingName = kCodingNames[coding];
  if (coding == ussdUCS2Hex) {
    if (wide.size() > kMaxUCS2) GSMErrorFmt(sUSSDTooLong, static_cast<int>(wide.size()), static_cast<int>(kMaxUCS2));
    return UCS2Hex(wide);
  }
  std::string gsm;
  if (!WideToGSM(wide, gsm)) GSMErrorFmt(sUSSDBadText, std::string(text), codingName);
  if (gsm.size() > kMaxSeptets) GSMErrorFmt(sUSSDTooLong, static_cast<int>(gsm.size()), static_cast<int>(kMaxSeptets));
  if (coding == ussdPackedHex) return ToHex(PackUSSD(gsm));
  // Plain: the characters go as they are, so they must be plain ASCII that cannot end the quote.
  if (!IsASCII(text)) GSMErrorFmt(sUSSDBadText, std::string(text), codingName);
  CheckATArgument(text, "USSD text");
  return std::string(text);
}

std::string USSDDecode(std::string_view str, int dcs, TUSSDCoding coding) {
  const TSMSDataCoding alphabet = Alphabet(dcs);
  std::string utf8, octets;
  if (coding == ussdUCS2Hex || alphabet == sdcUCS2) {
    if (FromUCS2Hex(str, utf8)) return utf8;
  } else if (coding == ussdPackedHex) {
    if (FromHex(str, octets))
      return alphabet == sdcOctets ? ISOToUTF8(octets) : WideToUTF8(GSMToWide(UnpackUSSD(octets)));
  } else if (alphabet == sdcOctets) {
    if (FromHex(str, octets)) return ISOToUTF8(octets);
  }
  return IsASCII(str) ? std::string(str) : ISOToUTF8(str);
}

bool ParseUSSDLine(std::string_view line, TUSSDAnswer& answer, TUSSDCoding coding) {
  if (!TUSSDLines::Starts(line)) return false;
  TParamReader r(StripATResponse(line));
  int status = 0;
  if (!TryStrToInt(r.Next(), status)) return false;
  answer = TUSSDAnswer();
  answer.Status = status;
  if (!r.More()) return true;
  const std::string quoted = r.Next();
  int dcs = -1;
  if (r.More() && !TryStrToInt(r.Next(), dcs)) dcs = -1;
  answer.DCS = dcs;
  answer.HasText = true;
  answer.Text = USSDDecode(TrimQuotes(quoted), dcs, coding);
  return true;
}

bool TUSSDLines::Starts(std::string_view line) { return line.substr(0, 6) == "+CUSD:"; }

bool TUSSDLines::Feed(std::string_view line) {
  if (pending_) text_ += '\n';
  pending_ = true;
  for (char c : line) {
    if (text_.size() >= kMaxUSSDLine) break;
    text_ += c;
    if (c == '"') quoted_ = !quoted_;
  }
  if (text_.size() >= kMaxUSSDLine && quoted_) {
    text_ += '"';
    quoted_ = false;
  }
  return !quoted_;
}

std::string TUSSDLines::Take() {
  std::string text = std::move(text_);
  Reset();
  return text;
}

void TUSSDLines::Reset() {
  text_.clear();
  pending_ = false;
  quoted_ = false;
}

}  // namespace smskit
