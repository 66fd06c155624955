/*
 * Converts short messages, service-centre fields and broadcast pages between structs and raw
 * octets, kept one per char in a std::string. The parsers walk a position through the octets,
 * checking what is left before reading; addresses vary in length, so later fields are found only
 * after decoding them. The builders write the same fields in the same order and trust the caller
 * for consistent values. User data travels with its length octet in front on both sides. No state
 * is kept between calls, and an output may be partly filled when a parser returns false.
 */
#include "sim/modem/sim_tpdu.h"

#include <algorithm>
#include <cstdio>

namespace smskit::simtpdu {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// GSM 03.41 §9.3: a page carries 82 octets of content, 93 septets of the default alphabet.
constexpr std::size_t kPageSeptets = 93;
// 93 septets are 651 bits, which need 82 octets and leave 5 bits over.
constexpr std::size_t kPageContentOctets = 82;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The digits are swapped, as in the stamps of a message: 25 becomes 0x52. Anything above the tens
// is dropped.
std::uint8_t Bcd(int value) { return static_cast<std::uint8_t>((value % 10) << 4 | (value / 10 % 10)); }

// Undoes the swap, so 0x52 gives 25. A nibble above 9 is no decimal digit and is refused, leaving
// value unchanged.
bool FromBcd(std::uint8_t octet, int& value) {
  int low = octet & 0x0F, high = octet >> 4;
  if (low > 9 || high > 9) return false;
  value = low * 10 + high;
  return true;
}

char Byte(std::uint8_t v) { return static_cast<char>(v); }
// The cast matters where char is signed: 0x91 would otherwise come out negative. There is no
// bounds check, so callers test the size first.
std::uint8_t At(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

}  // namespace

std::string ToHex(std::string_view octets) {
  std::string text;
  text.reserve(octets.size() * 2);
  for (unsigned char c : octets) {
    text += kHexDigits[c >> 4];
    text += kHexDigits[c & 0x0F];
  }
  return text;
}

// An odd length is refused before octets is touched; a bad digit is found later and leaves the
// part decoded so far. Empty text is valid and gives no octets.
bool FromHex(std::string_view text, std::string& octets) {
  if (text.size() % 2 != 0) return false;
  octets.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = HexValue(text[i]), low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    octets += static_cast<char>(high << 4 | low);
  }
  return true;
}

// Fills octets from the low bit up, each code starting where the last one ended. "hello" becomes
// E8 32 9B FD 06, and eight codes fit in seven octets.
std::string PackSeptets(std::string_view codes) {
  std::string out;
  unsigned bits = 0, count = 0;
  for (unsigned char c : codes) {
    bits |= static_cast<unsigned>(c & 0x7F) << count;
    count += 7;
    // Leaves fewer than 8 bits waiting, so bits never has to hold more than 14.
    while (count >= 8) {
      out += Byte(static_cast<std::uint8_t>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  }
  // The last bits go out in an octet of their own, with zeros above them.
  if (count > 0) out += Byte(static_cast<std::uint8_t>(bits & 0xFF));
  return out;
}

// The count has to be given, because seven octets may hold seven codes and fill or eight codes. If
// the octets run out first, the result is shorter than asked.
std::string UnpackSeptets(std::string_view octets, std::size_t septets) {
  std::string out;
  unsigned bits = 0, count = 0;
  std::size_t i = 0;
  while (out.size() < septets) {
    if (count < 7) {
      if (i >= octets.size()) break;
      bits |= static_cast<unsigned>(At(octets, i++)) << count;
      count += 8;
    }
    out += static_cast<char>(bits & 0x7F);
    bits >>= 7;
    count -= 7;
  }
  return out;
}

// Returns 0 for the default alphabet, 1 for 8-bit data and 2 for UCS-2. For example, 0x08 gives 2
// and 0xF5 gives 1.
int Alphabet(std::uint8_t dcs) {
  switch (dcs >> 4) {
    case 0x0: case 0x1: case 0x2: case 0x3:  // general data coding
      // Bits 2 and 3 hold the alphabet; their fourth value is reserved and read as the default
      // alphabet.
      return ((dcs >> 2) & 3) == 3 ? 0 : (dcs >> 2) & 3;
    case 0xC: case 0xD:  // message waiting, default alphabet
      return 0;
    case 0xE:  // message waiting, UCS-2
      return 2;
    case 0xF:  // data coding / message class
      return (dcs & 0x04) ? 1 : 0;
    default:  // reserved groups: treated as 8-bit data
      return 1;
  }
}

// In the general groups the class bits count only if bit 0x10 is set: 0x10 is class 0, while 0x00
// has no class and gives -1. Group 0xF always carries a class.
int MessageClass(std::uint8_t dcs) {
  if ((dcs >> 4) <= 3) return (dcs & 0x10) ? dcs & 3 : -1;
  if ((dcs >> 4) == 0xF) return dcs & 3;
  return -1;
}

std::uint8_t AddressType(std::string_view text) {
  return !text.empty() && text[0] == '+' ? kTypeInternational : kTypeUnknown;
}

// The length octet counts digits, not octets, and the plus goes into the type. "+12345" gives
// length 5, the type, then 21 43 F5, where F fills the odd place.
std::string EncodeAddress(std::string_view text) {
  std::uint8_t type = AddressType(text);
  if (type == kTypeInternational) text.remove_prefix(1);
  std::string out;
  out += Byte(static_cast<std::uint8_t>(text.size()));
  out += Byte(type);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int low = (text[i] - '0') & 0x0F;
    int high = i + 1 < text.size() ? (text[i + 1] - '0') & 0x0F : 0x0F;
    out += Byte(static_cast<std::uint8_t>(high << 4 | low));
  }
  return out;
}

// Moves pos past the address only on success, so the caller can go on reading from there.
bool DecodeAddress(std::string_view tpdu, std::size_t& pos, std::string& text, std::uint8_t& type) {
  if (pos + 2 > tpdu.size()) return false;
  std::size_t digits = At(tpdu, pos);
  type = At(tpdu, pos + 1);
  // Two digits share an octet, so 5 digits take 3.
  std::size_t octets = (digits + 1) / 2;
  if (digits > 20 || pos + 2 + octets > tpdu.size()) return false;
  std::string_view body = tpdu.substr(pos + 2, octets);
  pos += 2 + octets;
  text.clear();
  if ((type & 0x70) == (kTypeAlphanumeric & 0x70)) {
    // The length counts half octets here too. Seven letters are 49 bits, sent as length 13, and 13
    // * 4 / 7 gives back 7.
    text = UnpackSeptets(body, digits * 4 / 7);
    return true;
  }
  if (type == kTypeInternational) text = "+";
  for (std::size_t i = 0; i < digits; ++i) {
    int nibble = i % 2 == 0 ? At(body, i / 2) & 0x0F : At(body, i / 2) >> 4;
    // Nibbles 10 to 14 stand for the characters of the string in turn; the cap keeps 15 within it.
    text += nibble < 10 ? static_cast<char>('0' + nibble) : "*#abc"[std::min(nibble - 10, 4)];
  }
  return true;
}

// An empty number is a single zero octet, meaning no address. "+12345" gives length 4: the type
// and three octets of digits.
std::string EncodeScaField(std::string_view text) {
  if (text.empty()) return std::string(1, '\0');
  std::string address = EncodeAddress(text);
  // The service-centre field counts octets (type included), not digits.
  address[0] = Byte(static_cast<std::uint8_t>(address.size() - 1));
  return address;
}

// Unlike DecodeAddress, it learns the length in octets and so finds an odd number of digits by its
// filler. At most 11 octets are taken, which is the type and 20 digits.
bool DecodeScaField(std::string_view pdu, std::size_t& pos, std::string& text) {
  if (pos >= pdu.size()) return false;
  std::size_t length = At(pdu, pos);
  if (length > 11 || pos + 1 + length > pdu.size()) return false;
  text.clear();
  if (length > 0) {
    if (At(pdu, pos + 1) == kTypeInternational) text = "+";
    for (std::size_t i = pos + 2; i < pos + 1 + length; ++i) {
      text += static_cast<char>('0' + (At(pdu, i) & 0x0F));
      // A high nibble of F is the filler after an odd last digit, not a digit.
      if ((At(pdu, i) >> 4) != 0x0F) text += static_cast<char>('0' + (At(pdu, i) >> 4));
    }
  }
  pos += 1 + length;
  return true;
}

// Seven octets: six for date and time, one for the zone in quarters of an hour. The sign is bit
// 0x08 of the zone octet, so -8 becomes 0x88 and +12 becomes 0x21.
std::string EncodeStamp(const TStamp& s) {
  std::string out;
  for (int v : {s.Year % 100, s.Month, s.Day, s.Hour, s.Minute, s.Second}) out += Byte(Bcd(v));
  int zone = s.Zone < 0 ? -s.Zone : s.Zone;
  out += Byte(static_cast<std::uint8_t>(Bcd(zone) | (s.Zone < 0 ? 0x08 : 0)));
  return out;
}

// All octets are decoded into locals first, so s stays unchanged if one of them is refused.
bool DecodeStamp(std::string_view octets, TStamp& s) {
  if (octets.size() < 7) return false;
  int fields[6];
  for (int i = 0; i < 6; ++i)
    if (!FromBcd(At(octets, i), fields[i])) return false;
  int zone;
  std::uint8_t zoneOctet = At(octets, 6);
  // The sign bit lies among the tens and must be masked out before the digits are read: 0x88
  // becomes 0x80, which is 8, and the sign is put back below.
  if (!FromBcd(zoneOctet & 0xF7, zone)) return false;
  // Two-digit years below 50 belong to this century's 2000s: 49 is 2049 and 50 is 1950.
  // ParseTextStamp splits them the same way.
  s.Year = fields[0] < 50 ? 2000 + fields[0] : 1900 + fields[0];
  s.Month = fields[1];
  s.Day = fields[2];
  s.Hour = fields[3];
  s.Minute = fields[4];
  s.Second = fields[5];
  s.Zone = (zoneOctet & 0x08) ? -zone : zone;
  return true;
}

std::string TextStamp(const TStamp& s) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d,%02d:%02d:%02d%c%02d", s.Year % 100, s.Month, s.Day, s.Hour,
                s.Minute, s.Second, s.Zone < 0 ? '-' : '+', s.Zone < 0 ? -s.Zone : s.Zone);
  return text;
}

// Writes the fields as it reads them, so s is not to be used after a false result.
bool ParseTextStamp(std::string_view text, TStamp& s) {
  // yy/MM/dd,hh:mm:ss±zz
  if (text.size() != 20) return false;
  auto two = [&](std::size_t at, int& v) {
    if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return false;
    v = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return true;
  };
  int year;
  if (!two(0, year) || !two(3, s.Month) || !two(6, s.Day) || !two(9, s.Hour) || !two(12, s.Minute) ||
      !two(15, s.Second) || !two(18, s.Zone))
    return false;
  if (text[17] != '+' && text[17] != '-') return false;
  if (text[17] == '-') s.Zone = -s.Zone;
  s.Year = year < 50 ? 2000 + year : 1900 + year;
  return true;
}

// The length counts septets in the default alphabet and octets otherwise: 10 septets take 9
// octets, and the limit of 160 takes 140. A length beyond the limit gives npos.
std::size_t UserDataOctets(std::uint8_t dcs, std::uint8_t udl) {
  if (Alphabet(dcs) == 0) return udl <= 160 ? (udl * 7u + 7) / 8 : std::string::npos;
  return udl <= 140 ? udl : std::string::npos;
}

namespace {

// The length octet stays at the front of userData, where UserDataText and the builders expect it.
// Octets after the user data are ignored.
bool ReadUserData(std::string_view tpdu, std::size_t pos, std::uint8_t dcs, std::string& userData) {
  if (pos >= tpdu.size()) return false;
  std::size_t octets = UserDataOctets(dcs, At(tpdu, pos));
  if (octets == std::string::npos || pos + 1 + octets > tpdu.size()) return false;
  userData = std::string(tpdu.substr(pos, 1 + octets));
  return true;
}

}  // namespace

bool ParseSubmit(std::string_view tpdu, TSubmit& m) {
  // The low two bits of the first octet tell the kind of message.
  if (tpdu.size() < 2 || (At(tpdu, 0) & 3) != kMtiSubmit) return false;
  m.FO = At(tpdu, 0);
  m.MR = At(tpdu, 1);
  std::size_t pos = 2;
  if (!DecodeAddress(tpdu, pos, m.DA, m.DAType)) return false;
  if (pos + 2 > tpdu.size()) return false;
  m.PID = At(tpdu, pos);
  m.DCS = At(tpdu, pos + 1);
  pos += 2;
  // Bits 3 and 4 of the first octet tell the form of the validity period: 2 means one octet, 3
  // means seven. A first octet of 0x11 therefore has one.
  std::size_t vpOctets = ((m.FO >> 3) & 3) == 2 ? 1 : ((m.FO >> 3) & 3) == 3 ? 7 : 0;
  if (pos + vpOctets > tpdu.size()) return false;
  m.VP = std::string(tpdu.substr(pos, vpOctets));
  pos += vpOctets;
  return ReadUserData(tpdu, pos, m.DCS, m.UserData);
}

// The address type comes from the text of DA, and DAType is not used. VP must have the length that
// FO announces, or ParseSubmit will read the following fields from the wrong place.
std::string BuildSubmit(const TSubmit& m) {
  std::string out;
  out += Byte(m.FO);
  out += Byte(m.MR);
  out += EncodeAddress(m.DA);
  out += Byte(m.PID);
  out += Byte(m.DCS);
  out += m.VP;
  out += m.UserData;
  return out;
}

bool ParseDeliver(std::string_view tpdu, TDeliver& m) {
  if (tpdu.empty() || (At(tpdu, 0) & 3) != kMtiDeliver) return false;
  m.FO = At(tpdu, 0);
  std::size_t pos = 1;
  if (!DecodeAddress(tpdu, pos, m.OA, m.OAType)) return false;
  // Nine octets: PID, DCS and the seven of the stamp. The length octet behind them is checked in
  // ReadUserData.
  if (pos + 9 > tpdu.size()) return false;
  m.PID = At(tpdu, pos);
  m.DCS = At(tpdu, pos + 1);
  if (!DecodeStamp(tpdu.substr(pos + 2, 7), m.SCTS)) return false;
  return ReadUserData(tpdu, pos + 9, m.DCS, m.UserData);
}

std::string BuildDeliver(const TDeliver& m) {
  std::string out;
  out += Byte(m.FO);
  out += EncodeAddress(m.OA);
  out += Byte(m.PID);
  out += Byte(m.DCS);
  out += EncodeStamp(m.SCTS);
  out += m.UserData;
  return out;
}

bool ParseStatusReport(std::string_view tpdu, TStatusReport& m) {
  if (tpdu.size() < 2 || (At(tpdu, 0) & 3) != kMtiStatusReport) return false;
  m.FO = At(tpdu, 0);
  m.MR = At(tpdu, 1);
  std::size_t pos = 2;
  if (!DecodeAddress(tpdu, pos, m.RA, m.RAType)) return false;
  // Two stamps of seven octets and the status. Whatever follows the status is ignored.
  if (pos + 15 > tpdu.size()) return false;
  if (!DecodeStamp(tpdu.substr(pos, 7), m.SCTS) || !DecodeStamp(tpdu.substr(pos + 7, 7), m.DT)) return false;
  m.ST = At(tpdu, pos + 14);
  return true;
}

std::string BuildStatusReport(const TStatusReport& m) {
  std::string out;
  out += Byte(m.FO);
  out += Byte(m.MR);
  out += EncodeAddress(m.RA);
  out += EncodeStamp(m.SCTS);
  out += EncodeStamp(m.DT);
  out += Byte(m.ST);
  return out;
}

// In the default alphabet data holds one code per char and is packed here. The length is taken
// before packing, so 160 codes give a length of 160 and 140 octets; longer data is cut off.
std::string BuildUserData(std::uint8_t dcs, std::string_view data) {
  std::string out;
  if (Alphabet(dcs) == 0) {
    data = data.substr(0, 160);
    out += Byte(static_cast<std::uint8_t>(data.size()));
    out += PackSeptets(data);
  } else {
    data = data.substr(0, 140);
    out += Byte(static_cast<std::uint8_t>(data.size()));
    out += data;
  }
  return out;
}

bool HexUserData(std::uint8_t dcs, std::string_view octets, std::string& userData) {
  std::size_t septets = octets.size();
  if (Alphabet(dcs) != 0) {
    if (septets > 140) return false;
  } else {
    // Clients give the packed octets, or (as gammu does) as many octets as there are septets: the
    // packed ones followed by zeros. Zeros where a packed text would go on tell the second form, so
    // a packed text that ends in "@@" reads as the shorter one.
    std::size_t packed = (septets * 7 + 7) / 8;
    // Can be true only from 8 octets on, since up to 7 the packed size equals the count.
    bool padded = packed < septets && octets.find_first_not_of('\0', packed) == std::string_view::npos;
    if (padded) {
      // Septets keeps the number of octets given. Ten octets whose last is zero are cut to 9 and
      // counted as 10 septets.
      octets = octets.substr(0, packed);
    } else {
      // Nine octets that end in a nonzero one are taken as packed already: 72 bits hold 10
      // septets.
      septets = octets.size() * 8 / 7;
      // Seven octets end on a whole septet: zero bits there are the fill, not an "@".
      if (septets > 0 && octets.size() % 7 == 0 && (At(octets, octets.size() - 1) >> 1) == 0) --septets;
    }
    if (septets > 160) return false;
  }
  userData = Byte(static_cast<std::uint8_t>(septets)) + std::string(octets);
  return true;
}

// The text is in codes of the default alphabet, one per char. Other data, and any with a user data
// header, comes back as hex, since header octets are not characters.
std::string UserDataText(std::uint8_t fo, std::uint8_t dcs, std::string_view userData, int& length) {
  if (userData.empty()) {
    length = 0;
    return {};
  }
  std::uint8_t udl = At(userData, 0);
  std::string_view octets = userData.substr(1);
  if (Alphabet(dcs) == 0 && !(fo & kUdhiBit)) {
    length = udl;
    return UnpackSeptets(octets, udl);
  }
  // Counts septets in the default alphabet even though the result is hex, so it need not be half
  // the length of the text.
  length = Alphabet(dcs) == 0 ? udl : static_cast<int>(octets.size());
  return ToHex(octets);
}

// The result has a fixed size of 88 octets: 6 of header and 82 of content. Longer text is cut off,
// not carried to another page.
std::string BuildBroadcastPage(const TBroadcastPage& p) {
  std::string out;
  out += Byte(static_cast<std::uint8_t>(p.SerialNumber >> 8));
  out += Byte(static_cast<std::uint8_t>(p.SerialNumber));
  out += Byte(static_cast<std::uint8_t>(p.MessageId >> 8));
  out += Byte(static_cast<std::uint8_t>(p.MessageId));
  out += Byte(p.DCS);
  // Page number in the high half, number of pages in the low: page 1 of 3 is 0x13.
  out += Byte(static_cast<std::uint8_t>((p.Page & 0x0F) << 4 | (p.Pages & 0x0F)));
  std::string content;
  if (BroadcastAlphabet(p.DCS) == 0) {
    std::string text = p.Text.substr(0, kPageSeptets);
    // Short text is filled up with carriage returns, so the unused part does not read as "@",
    // which is code 0.
    text.resize(kPageSeptets, '\r');
    content = PackSeptets(text);
  } else {
    content = p.Text.substr(0, kPageContentOctets);
  }
  // Fills up 8-bit and UCS-2 content; the packed text has its 82 octets already.
  content.resize(kPageContentOctets, '\0');
  return out + content;
}

// Broadcasts read the coding octet differently from messages, so Alphabet cannot stand in: 0x11 is
// UCS-2 here but the default alphabet there. Groups not listed give the default alphabet, not
// 8-bit data.
int BroadcastAlphabet(std::uint8_t dcs) {
  switch (dcs >> 4) {
    case 0x0: case 0x2: case 0x3:  // languages, default alphabet
      return 0;
    case 0x1:  // language indication in the text: default alphabet or UCS-2
      return (dcs & 0x0F) == 1 ? 2 : 0;
    case 0x4: case 0x5: case 0x6: case 0x7: case 0x9:  // general coding, with or without a header
      return ((dcs >> 2) & 3) == 3 ? 0 : (dcs >> 2) & 3;
    case 0xF:
      return (dcs & 0x04) ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace smskit::simtpdu
