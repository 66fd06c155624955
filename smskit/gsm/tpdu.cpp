#include "smskit/gsm/tpdu.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "smskit/connect/helpers.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/octet_cursor.h"
#include "smskit/platform/exceptions.h"

namespace smskit {

void RaisePDUTooShort() { GSMError(LoadMessage(sPDUTooShort)); }

namespace {

// Semi-octet digits of an address (GSM 03.40 §9.1.2.3): 0-9, then *, #, a, b, c; F is the fill.
constexpr char kAddressDigits[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                     '8', '9', '*', '#', 'a', 'b', 'c', '?'};
constexpr std::uint8_t kFillNibble = 0x0F;
// Lies outside the codes 0-14 and differs from the fill nibble, so a failed lookup cannot be
// mistaken for either.
constexpr std::uint8_t kNoDigit = 0xFF;
constexpr std::array<std::uint8_t, 256> MakeDigitCodes() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kNoDigit;
  for (std::uint8_t i = 0; i < 15; ++i) t[static_cast<unsigned char>(kAddressDigits[i])] = i;
  return t;
}
constexpr std::array<std::uint8_t, 256> kDigitCodes = MakeDigitCodes();

// Address prefix for a type of address.
std::string_view PrefixOf(std::uint8_t toa) {
  if (toa == kToaInternational) return "+";
  if (toa == kToaNational) return "#";
  return {};
}

// The prefix and then the digits of the semi-octets, low nibble first: `digits` nibbles, or, when
// `skipFill`, every nibble except a high fill nibble.
std::string AddressText(std::string_view prefix, std::string_view octets, std::size_t digits, bool skipFill) {
  // Room for one prefix character and two digits for each of at most 255 octets; both callers take
  // the length from a single octet, which keeps the field within that.
  char buf[1 + 2 * 255];
  std::size_t n = prefix.size();
  std::copy(prefix.begin(), prefix.end(), buf);
  for (std::size_t i = 0; i < octets.size(); ++i) {
    auto o = static_cast<std::uint8_t>(octets[i]);
    buf[n++] = kAddressDigits[o & 0x0F];
    buf[n] = kAddressDigits[o >> 4];
    // The high digit is written first and counted afterwards, so a dropped one is overwritten by
    // the next octet or cut off at the end. With 5 digits in three octets, the last step tests 5 <
    // 5 and leaves the sixth nibble out.
    n += skipFill ? (o >> 4) != kFillNibble : 2 * i + 1 < digits;
  }
  return std::string(buf, n);
}

void Append2(std::string& out, int v) {
  out.push_back(static_cast<char>('0' + (v / 10) % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

// GSM 03.40 §9.2.3.24: header septets (header octets plus fill bits) of a 7-bit user data.
constexpr std::size_t HeaderSeptets(std::size_t headerOctets) { return (headerOctets * 8 + 6) / 7; }
// Bits between the end of the header and the next septet boundary, 0 to 6: 5 header octets are 40
// bits, take 6 septets (42 bits) and leave 2 fill bits.
constexpr unsigned FillBits(std::size_t headerOctets) {
  return static_cast<unsigned>(HeaderSeptets(headerOctets) * 7 - headerOctets * 8);
}

// The service centre address field: its length in octets (type included), the type, the digits.
// A fill nibble F is skipped wherever it stands. An empty field gives the linked driver's SCA.
std::string ReadSCA(TOctetReader& r, const TGSMLink* gsm) {
  std::size_t len = r.Octet();
  if (len == 0) return gsm != nullptr ? gsm->GetSCA() : std::string();
  if (len > r.Remaining()) GSMError(LoadMessage(sAddressPastEnd, static_cast<int>(2 * (len - 1))));
  std::uint8_t toa = r.Octet();
  std::string_view field = r.Octets(len - 1);
  return AddressText(PrefixOf(toa), field, 0, true);
}

void AppendStampOctets(std::string& out, TDateTime t) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(t, y, mo, d, h, mi, s, ms);
  const int fields[6] = {((y % 100) + 100) % 100, mo, d, h, mi, s};
  for (int f : fields) out.push_back(static_cast<char>(Byte2BCD(static_cast<std::uint8_t>(f))));
}

}  // namespace

// ---- TSMS -------------------------------------------------------------------------------------

std::string TSMS::GetPDU() const { return Bin2Hex(EncodePDU()); }

void TSMS::SetPDU(std::string_view hex) { DecodePDU(Hex2Bin(hex)); }

std::u16string TSMS::UCS2ToWide(std::string_view ud) {
  std::u16string w(ud.size() / 2, u'\0');
  for (std::size_t i = 0; i < w.size(); ++i) {
    w[i] = static_cast<char16_t>((static_cast<std::uint8_t>(ud[2 * i]) << 8) |
                                 static_cast<std::uint8_t>(ud[2 * i + 1]));
  }
  return w;
}

std::string TSMS::WideToUCS2(std::u16string_view w) {
  std::string ud(w.size() * 2, '\0');
  for (std::size_t i = 0; i < w.size(); ++i) {
    ud[2 * i] = static_cast<char>(w[i] >> 8);
    ud[2 * i + 1] = static_cast<char>(w[i] & 0xFF);
  }
  return ud;
}

// ---- addresses ---------------------------------------------------------------------------------

void TSMS2::AppendODA(std::string& out, std::string_view address) {
  std::uint8_t toa = kToaUnknown;
  std::string_view digits = address;
  // Only the first character can be a prefix: in '#12345' it selects the national type, while a
  // later '#' is looked up as digit code 11.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '#')) {
    toa = digits[0] == '+' ? kToaInternational : kToaNational;
    digits.remove_prefix(1);
  }
  if (digits.size() > kMaxAddressDigits) {
    GSMError(LoadMessage(sAddressTooLong, address, static_cast<int>(kMaxAddressDigits)));
  }
  out.push_back(static_cast<char>(digits.size()));
  out.push_back(static_cast<char>(toa));
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    std::uint8_t lo = kDigitCodes[static_cast<unsigned char>(digits[i])];
    std::uint8_t hi = i + 1 < digits.size() ? kDigitCodes[static_cast<unsigned char>(digits[i + 1])] : kFillNibble;
    if (lo == kNoDigit || hi == kNoDigit) {
      std::size_t bad = lo == kNoDigit ? i : i + 1;
      GSMError(LoadMessage(sAddressBadChar, digits.substr(bad, 1), address));
    }
    out.push_back(static_cast<char>(lo | (hi << 4)));
  }
}

std::string TSMS2::EncodeODA(std::string_view address) {
  std::string out;
  out.reserve(2 + (address.size() + 1) / 2);
  AppendODA(out, address);
  return out;
}

std::string TSMS2::ReadODA(TOctetReader& r) {
  std::size_t digits = r.Octet();
  std::uint8_t toa = r.Octet();
  // The type octet is already consumed here, so an empty address still takes up two octets.
  if (digits == 0) return {};
  // The field holds ceil(digits / 2) octets (GSM 03.40 §9.1.2.5), alphanumeric addresses too.
  std::size_t octets = (digits + 1) / 2;
  if (octets > r.Remaining()) GSMError(LoadMessage(sAddressPastEnd, static_cast<int>(digits)));
  std::string_view field = r.Octets(octets);
  if ((toa & kToaAlphanumericMask) == kToaAlphanumeric) {
    // The length counts semi-octets, so 7 of them are 28 bits and hold 4 septets; leftover bits
    // are dropped.
    std::size_t septets = digits * 4 / 7;
    std::string codes(septets, '\0');
    UnpackSeptets(reinterpret_cast<const std::uint8_t*>(field.data()), septets,
                  reinterpret_cast<std::uint8_t*>(codes.data()));
    return SMStoISO(codes);
  }
  return AddressText(PrefixOf(toa), field, digits, false);
}

std::string TSMS2::DecodeODA(std::string_view pdu, std::size_t& pos) {
  // Positions start at 1; a 0 would wrap round in the subtraction below. The position is moved
  // only after a successful read, so an error leaves it unchanged.
  if (pos == 0) RaisePDUTooShort();
  TOctetReader r(pdu, pos - 1);
  std::string out = ReadODA(r);
  pos = r.Position() + 1;
  return out;
}

void TSMS2::DecodeSCAField(TOctetReader& r) { SCA = ReadSCA(r, GSM); }

std::string TSMS2::DecodeSCA(std::string_view pdu, std::size_t& pos) const {
  if (pos == 0) RaisePDUTooShort();
  TOctetReader r(pdu, pos - 1);
  std::string out = ReadSCA(r, GSM);
  pos = r.Position() + 1;
  return out;
}

void TSMS2::EncodeSCAField(std::string& out) const {
  // A zero-length address: the device uses its own service centre.
  if (HasSCAField()) out.push_back('\0');
}

// ---- user data ---------------------------------------------------------------------------------

void TSMS2::AppendUD(std::string& out) const {
  const auto* src = reinterpret_cast<const std::uint8_t*>(UD.data());
  if (!Is7Bit(DCS)) {
    std::size_t n = std::min(UD.size(), kMaxUDOctets);
    out.push_back(static_cast<char>(n));
    out.append(UD, 0, n);
    return;
  }
  std::size_t headerOctets = 0;
  // Empty user data has no length octet to read, so the header flag is ignored and a count of 0 is
  // written.
  if (HasUDH() && !UD.empty()) {
    headerOctets = static_cast<std::size_t>(src[0]) + 1;
    // Both limits protect the unsigned subtractions below: a header no longer than UD keeps the
    // text length from wrapping, and 140 header octets take exactly 160 septets, leaving 0 for
    // text.
    if (headerOctets > UD.size() || headerOctets > kMaxUDOctets) GSMError(LoadMessage(sUDHTooLong));
  }
  std::size_t headerSeptets = headerOctets == 0 ? 0 : HeaderSeptets(headerOctets);
  std::size_t textSeptets = std::min(UD.size() - headerOctets, kMaxUDSeptets - headerSeptets);
  std::size_t at = out.size();
  out.resize(at + 1 + headerOctets + PackedOctets(textSeptets, headerOctets == 0 ? 0 : FillBits(headerOctets)));
  auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
  // GSM 03.40 §9.2.3.16: the count is of septets, header and fill bits included.
  dst[0] = static_cast<std::uint8_t>(headerSeptets + textSeptets);
  std::copy(src, src + headerOctets, dst + 1);
  PackSeptets(src + headerOctets, textSeptets, dst + 1 + headerOctets,
              headerOctets == 0 ? 0 : FillBits(headerOctets));
}

std::string TSMS2::EncodeUD() const {
  std::string out;
  out.reserve(1 + kMaxUDOctets);
  AppendUD(out);
  return out;
}

void TSMS2::ReadUD(TOctetReader& r) {
  std::size_t udl = r.Octet();
  // Takes everything left in the cursor, so user data has to be the last field read; octets beyond
  // the announced length are ignored.
  std::string_view data = r.Rest();
  if (!Is7Bit(DCS)) {
    if (udl > data.size()) GSMError(LoadMessage(sUDLPastEnd, static_cast<int>(udl)));
    UD.assign(data.substr(0, udl));
    return;
  }
  // The length counts septets here, so 10 of them need only 9 octets. Passing this test with a
  // nonzero length also guarantees that the header length octet below exists.
  if (PackedOctets(udl) > data.size()) GSMError(LoadMessage(sUDLPastEnd, static_cast<int>(udl)));
  const auto* src = reinterpret_cast<const std::uint8_t*>(data.data());
  std::size_t headerOctets = 0;
  std::size_t headerSeptets = 0;
  if (HasUDH() && udl > 0) {
    headerOctets = static_cast<std::size_t>(src[0]) + 1;
    headerSeptets = HeaderSeptets(headerOctets);
    // Keeps the header copy inside the checked data and the subtraction below from wrapping. UD is
    // resized only after this, so an error leaves it as it was.
    if (headerSeptets > udl) GSMError(LoadMessage(sUDHTooLong));
  }
  std::size_t textSeptets = udl - headerSeptets;
  UD.resize(headerOctets + textSeptets);
  auto* dst = reinterpret_cast<std::uint8_t*>(UD.data());
  std::copy(src, src + headerOctets, dst);
  UnpackSeptets(src + headerOctets, textSeptets, dst + headerOctets,
                headerOctets == 0 ? 0 : FillBits(headerOctets));
}

void TSMS2::DecodeUD(std::string_view rest) {
  TOctetReader r(rest);
  ReadUD(r);
}

// ---- time stamps -------------------------------------------------------------------------------

void TSMS2::AppendStamp(std::string& out, TDateTime t, std::int8_t zone) {
  AppendStampOctets(out, t);
  out.push_back(static_cast<char>(EncodeTimeZone(zone)));
}

std::string TSMS2::EncodeStamp(TDateTime t) {
  std::string out;
  out.reserve(6);
  AppendStampOctets(out, t);
  return out;
}

TDateTime TSMS2::DecodeStamp(std::string_view s) {
  if (s.size() < 6) GSMError(LoadMessage(sStampTooShort));
  int f[6];
  for (int i = 0; i < 6; ++i) f[i] = smskit::BCD2Byte(static_cast<std::uint8_t>(s[i]));
  // GSM 03.40 §9.2.3.11 gives two digits of the year; 50-99 are taken as 1950-1999.
  int year = f[0] < 50 ? 2000 + f[0] : 1900 + f[0];
  return EncodeDate(year, f[1], f[2]) + EncodeTime(f[3], f[4], f[5], 0);
}

std::uint8_t TSMS2::EncodeTimeZone(std::int8_t zone) {
  int magnitude = zone < 0 ? -zone : zone;
  // The units digit goes into the high nibble and the tens into the low one, whose top bit is the
  // sign: -8 gives 0x80 and then 0x88. That leaves three bits for the tens, so magnitudes up to 79
  // can be represented.
  std::uint8_t o = smskit::Byte2BCD(static_cast<std::uint8_t>(magnitude));
  // GSM 03.40 §9.2.3.11: bit 3 is the sign of the zone.
  return zone < 0 ? static_cast<std::uint8_t>(o | 0x08) : static_cast<std::uint8_t>(o & ~0x08);
}

std::int8_t TSMS2::DecodeTimeZone(std::uint8_t octet) {
  // The sign bit must be cleared first, or 0x88 would be read with a tens digit of 8.
  int magnitude = smskit::BCD2Byte(static_cast<std::uint8_t>(octet & ~0x08));
  return static_cast<std::int8_t>((octet & 0x08) ? -magnitude : magnitude);
}

void TSMS2::ReadStamp(TOctetReader& r, TDateTime& t, std::int8_t& zone) {
  std::string_view s = r.Octets(7);
  t = DecodeStamp(s);
  zone = DecodeTimeZone(static_cast<std::uint8_t>(s[6]));
}

std::string TSMS2::EncodeTextStamp(TDateTime t, std::int8_t zone) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(t, y, mo, d, h, mi, s, ms);
  std::string out;
  out.reserve(20);
  Append2(out, ((y % 100) + 100) % 100);
  out.push_back('/');
  Append2(out, mo);
  out.push_back('/');
  Append2(out, d);
  out.push_back(',');
  Append2(out, h);
  out.push_back(':');
  Append2(out, mi);
  out.push_back(':');
  Append2(out, s);
  out.push_back(zone < 0 ? '-' : '+');
  int magnitude = zone < 0 ? -zone : zone;
  if (magnitude >= 100) out.push_back(static_cast<char>('0' + magnitude / 100));
  Append2(out, magnitude % 100);
  return out;
}

TDateTime TSMS2::DecodeTextStamp(std::string_view text, std::int8_t& zone) {
  std::size_t pos = 0;
  int f[6];
  for (int k = 0; k < 6; ++k) {
    int v = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
      v = std::min(v * 10 + (text[pos] - '0'), 1000000);  // out of range either way
    }
    f[k] = v;
    // Any character is accepted as separator, and a missing field reads as 0. Past the end of the
    // text this still advances, hence the bounds test before substr below, which would throw for
    // such a position.
    if (k < 5) ++pos;  // the separator
  }
  // The zone: sign and two digits at the separator after the seconds.
  std::string_view z = pos < text.size() ? text.substr(pos, 3) : std::string_view();
  std::size_t i = 0;
  bool negative = false;
  // The seconds stopped at a non-digit, so a zone without a sign fails in the digit loop; a lone
  // sign or no text at all fails in the next test.
  if (i < z.size() && (z[i] == '+' || z[i] == '-')) negative = z[i++] == '-';
  if (i == z.size()) throw EConvertError(Format("'%s' is not a valid integer value", z));
  int magnitude = 0;
  for (; i < z.size(); ++i) {
    if (z[i] < '0' || z[i] > '9') throw EConvertError(Format("'%s' is not a valid integer value", z));
    magnitude = magnitude * 10 + (z[i] - '0');
  }
  int year = f[0] < 50 ? 2000 + f[0] : 1900 + f[0];
  TDateTime t = EncodeDate(year, f[1], f[2]) + EncodeTime(f[3], f[4], f[5], 0);
  // Assigned last, so a bad date or time leaves the caller's zone untouched. At most two digits
  // were read, which fits the type.
  zone = static_cast<std::int8_t>(negative ? -magnitude : magnitude);
  return t;
}

// ---- validity period ---------------------------------------------------------------------------

TDateTime ValPerToDT(std::uint8_t code) {
  // GSM 03.40 §9.2.3.12.1.
  constexpr double kMinute = 1.0 / MinsPerDay;
  if (code <= 143) return (code + 1) * 5 * kMinute;
  // Half-hour steps from 12 to 24 hours: code 144 gives 12 hours 30 minutes.
  if (code <= 167) return 0.5 + (code - 143) * 30 * kMinute;
  if (code <= 196) return code - 166;
  return (code - 192) * 7.0;
}

std::uint8_t DTToValPer(TDateTime duration) {
  // Written as a negation so that NaN is caught as well as zero and negative durations.
  if (!(duration > 0)) return 0;
  if (duration > 442) return 255;
  // Whole minutes and days of the duration rounded to the nearest second, so that the durations
  // ValPerToDT produces map back to their own codes.
  auto secs = static_cast<std::int64_t>(std::llround(duration * SecsPerDay));
  std::int64_t mins = secs / 60;
  std::int64_t days = secs / SecsPerDay;
  if (mins < 5) return 0;
  if (mins <= 12 * 60) return static_cast<std::uint8_t>(mins / 5 - 1);
  if (mins <= 24 * 60) return static_cast<std::uint8_t>(143 + (mins - 12 * 60) / 30);
  // No code lies between 24 hours and 2 days, nor between 30 and 35 days below, so these durations
  // keep the last code before the gap.
  if (days < 2) return 167;
  if (days <= 30) return static_cast<std::uint8_t>(166 + days);
  if (days < 35) return 196;
  if (days <= 441) return static_cast<std::uint8_t>(192 + days / 7);
  return 255;
}

}  // namespace smskit
