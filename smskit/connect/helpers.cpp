#include "smskit/connect/helpers.h"

#include <array>
#include <ctime>
#include <sys/time.h>

#include "smskit/connect/message_table.h"
#include "smskit/platform/exceptions.h"

namespace smskit {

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

std::string Bin2Hex(std::string_view s) {
  std::string out(s.size() * 2, '\0');
  char* d = out.data();
  for (unsigned char c : s) {
    d[0] = kHexPairs[2 * c];
    d[1] = kHexPairs[2 * c + 1];
    d += 2;
  }
  return out;
}

std::string Hex2Bin(std::string_view s) {
  std::string out((s.size() + 1) / 2, '\0');
  char* d = out.data();
  std::size_t i = 0;
  for (; i + 1 < s.size(); i += 2) {
    std::uint8_t hi = kHexValues[static_cast<unsigned char>(s[i])];
    std::uint8_t lo = kHexValues[static_cast<unsigned char>(s[i + 1])];
    if ((hi | lo) > 0x0F) RaiseNotHex(s.substr(i, 2));
    *d++ = static_cast<char>((hi << 4) | lo);
  }
  if (i < s.size()) {
    std::uint8_t v = kHexValues[static_cast<unsigned char>(s[i])];
    if (v == kNotHex) RaiseNotHex(s.substr(i, 1));
    *d = static_cast<char>(v);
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
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(tv.tv_usec / 1000));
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
