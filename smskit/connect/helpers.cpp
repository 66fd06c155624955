#include "smskit/connect/helpers.h"

#include <array>
#include <bit>
#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "smskit/connect/connect_messages.h"
#include "smskit/platform/exceptions.h"

namespace smskit {

static_assert(std::endian::native == std::endian::little, "the word-wise conversions assume little-endian");

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Two digits per byte value, so that each byte costs one table load.
constexpr std::array<char, 512> MakeHexPairs() {
  std::array<char, 512> t{};
  for (int i = 0; i < 256; ++i) {
    t[2 * i] = kHexDigits[i >> 4];
    t[2 * i + 1] = kHexDigits[i & 15];
  }
  return t;
}
constexpr std::array<char, 512> kHexPairs = MakeHexPairs();

constexpr std::uint8_t kNotHex = 0xFF;
constexpr std::array<std::uint8_t, 256> MakeHexValues() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kNotHex;
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    t['A' + i] = static_cast<std::uint8_t>(10 + i);
    t['a' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> kHexValues = MakeHexValues();

[[noreturn]] void RaiseNotHex(std::string_view pair) {
  throw EConvertError(LoadMessage(sInvalidHexByte, pair));
}

}  // namespace

// Both conversions work on eight characters (four bytes) at a time in a 64-bit word, one byte per
// lane; no lane carries into the next. Tails go through the tables.
namespace {

constexpr std::uint64_t Lanes(std::uint8_t b) { return 0x0101010101010101ULL * b; }

// Four bytes to eight upper-case hexadecimal digits, in text order.
inline std::uint64_t HexOf4(std::uint32_t four) {
  std::uint64_t x = four;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;  // byte k in the low half of 16-bit lane k
  std::uint64_t n = ((x >> 4) & 0x000F000F000F000FULL) | ((x & 0x000F000F000F000FULL) << 8);
  std::uint64_t letter = ((n + Lanes(6)) >> 4) & Lanes(1);  // 1 where the nibble is 10-15
  return n + Lanes('0') + letter * 7;
}

// Eight hexadecimal digits to four bytes; `ok` loses its top lane bits where a character is not a
// digit (it is left alone otherwise), so that callers check once after the loop.
inline std::uint32_t BytesOf8(std::uint64_t x, std::uint64_t& ok) {
  constexpr std::uint64_t kTop = Lanes(0x80);
  // A lane below 0x80 cannot carry into the next one. A lane of 0x80 or more may, but it fails the
  // check itself (~x), so the word is refused whatever its neighbours read as.
  auto inRange = [](std::uint64_t w, std::uint8_t lo, std::uint8_t hi) {
    return (w + Lanes(static_cast<std::uint8_t>(0x80 - lo))) & ~(w + Lanes(static_cast<std::uint8_t>(0x7F - hi))) & kTop;
  };
  std::uint64_t folded = x | Lanes(0x20);  // A-F to a-f; only A-F and a-f land in a-f
  ok &= ~x & (inRange(x, '0', '9') | inRange(folded, 'a', 'f'));
  std::uint64_t v = (x & Lanes(0x0F)) + ((x >> 6) & Lanes(1)) * 9;
  std::uint64_t t = ((v << 4) & 0x00F000F000F000F0ULL) | ((v >> 8) & 0x000F000F000F000FULL);
  t = (t | (t >> 8)) & 0x0000FFFF0000FFFFULL;
  t = (t | (t >> 16)) & 0xFFFFFFFFULL;
  return static_cast<std::uint32_t>(t);
}

}  // namespace

std::string Bin2Hex(std::string_view s) {
  std::string out(s.size() * 2, '\0');
  char* d = out.data();
  const char* p = s.data();
  std::size_t i = 0;
  for (; i + 4 <= s.size(); i += 4, p += 4, d += 8) {
    std::uint32_t four;
    std::memcpy(&four, p, 4);
    std::uint64_t hex = HexOf4(four);
    std::memcpy(d, &hex, 8);
  }
  for (; i < s.size(); ++i, ++p, d += 2) std::memcpy(d, &kHexPairs[2 * static_cast<unsigned char>(*p)], 2);
  return out;
}

std::string Hex2Bin(std::string_view s) {
  std::string out((s.size() + 1) / 2, '\0');
  auto* d = reinterpret_cast<std::uint8_t*>(out.data());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0;
  std::uint64_t lanes = Lanes(0x80);
  for (; i + 8 <= s.size(); i += 8, d += 4) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
    std::uint32_t four = BytesOf8(x, lanes);
    std::memcpy(d, &four, 4);
  }
  bool ok = lanes == Lanes(0x80);
  {
    std::uint8_t bad = 0;
    for (; i + 1 < s.size(); i += 2) {
      std::uint8_t hi = kHexValues[p[i]];
      std::uint8_t lo = kHexValues[p[i + 1]];
      bad |= hi | lo;
      *d++ = static_cast<std::uint8_t>((hi << 4) | lo);
    }
    if (i < s.size()) {
      bad |= kHexValues[p[i]];
      *d = kHexValues[p[i]];
    }
    ok = ok && bad <= 0x0F;
  }
  if (!ok) {
    for (i = 0; i < s.size(); i += 2) {
      if ((kHexValues[p[i]] | (i + 1 < s.size() ? kHexValues[p[i + 1]] : 0)) > 0x0F) RaiseNotHex(s.substr(i, 2));
    }
  }
  return out;
}

std::string UpString(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

TDateTime NowUTC() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::time_t secs = tv.tv_sec;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return TmToDateTime(tm, static_cast<int>(tv.tv_usec / 1000));
}

std::string StreamReadString(TStream& stream) {
  unsigned char len[2];
  stream.ReadBuffer(len, 2);
  std::string out(static_cast<std::size_t>(len[0] | (len[1] << 8)), '\0');
  if (!out.empty()) stream.ReadBuffer(out.data(), out.size());
  return out;
}

void StreamWriteString(TStream& stream, std::string_view s) {
  constexpr std::size_t kMaxRecord = 0xFFFF;
  if (s.size() > kMaxRecord) throw EWriteError(LoadMessage(sStreamStringTooLong, s.size()));
  const unsigned char len[2] = {static_cast<unsigned char>(s.size() & 0xFF),
                                static_cast<unsigned char>(s.size() >> 8)};
  stream.WriteBuffer(len, 2);
  if (!s.empty()) stream.WriteBuffer(s.data(), s.size());
}

std::string StreamToString(TStream& stream) {
  std::int64_t left = stream.GetSize() - stream.GetPosition();
  std::string out(left > 0 ? static_cast<std::size_t>(left) : 0, '\0');
  if (!out.empty()) stream.ReadBuffer(out.data(), out.size());
  return out;
}

void StringToStream(std::string_view s, TStream& stream) {
  if (!s.empty()) stream.WriteBuffer(s.data(), s.size());
}

}  // namespace smskit
