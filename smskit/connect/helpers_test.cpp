/*
 * Checks the byte, text, time and stream helpers against literal values and round trips. The
 * hexadecimal tests put characters on both sides of the point where the converters switch from
 * eight digits at a time to table lookups. Stream tests use an in-memory stream, so its position
 * and size can be checked as well. Literals with embedded zero bytes carry the s suffix, because a
 * plain literal would end at the first zero.
 */
#include "smskit/connect/helpers.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cmath>

#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

using namespace std::string_literals;

TEST(Hex, Bin2HexAndBack) {
  struct Case {
    std::string bin, hex;
  } cases[] = {
      {"", ""},
      {"\0"s, "00"},
      {"\xFF", "FF"},
      {"\x00\x1F\xA0"s, "001FA0"},
      {"\x01\x23\x45\x67\x89\xAB\xCD\xEF", "0123456789ABCDEF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bin2Hex(c.bin), c.hex);
    EXPECT_EQ(Hex2Bin(c.hex), c.bin) << c.hex;
  }
  // All 256 byte values make 64 full groups of four, so the word-wise path alone handles this
  // text.
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(Hex2Bin(Bin2Hex(all)), all);
}

TEST(Hex, Hex2BinAcceptsLowerCaseAndOddLength) {
  EXPECT_EQ(Hex2Bin("0a"), "\x0A");
  EXPECT_EQ(Hex2Bin("0A"), "\x0A");
  EXPECT_EQ(Hex2Bin("abcdef"), "\xAB\xCD\xEF");
  EXPECT_EQ(Hex2Bin("F"), "\x0F");
  EXPECT_EQ(Hex2Bin("ABC"), "\xAB\x0C");
}

// Includes forms that lenient number parsers often accept: a sign, a leading space, 0x. In "00 1"
// the first pair is valid and the second, a space and 1, is refused.
TEST(Hex, Hex2BinRejectsNonHex) {
  for (const char* bad : {"0G", " 1", "+1", "1-", "00 1", "ABCX", "G", "0x10", "\xC3\xA9"}) {
    EXPECT_THROW(Hex2Bin(bad), EConvertError) << bad;
  }
}

TEST(Hex, EveryCharacterAtEveryPositionOfALongText) {
  // Long texts go through the word-wise path, short tails through the tables; both must agree.
  const std::string valid = "0123456789abcdefABCDEF";
  for (int c = 0; c < 256; ++c) {
    bool isHex = valid.find(static_cast<char>(c)) != std::string::npos;
    // The text has 20 digits: positions 0-7 and 8-15 fall in the two eight-digit words, 16-19 in
    // the table-driven tail.
    for (std::size_t pos : {0u, 3u, 7u, 8u, 15u, 16u, 18u}) {
      std::string text = "00112233445566778899";
      text[pos] = static_cast<char>(c);
      if (isHex) {
        std::string bin = Hex2Bin(text);
        ASSERT_EQ(UpString(Bin2Hex(bin)), UpString(text)) << c << " at " << pos;
      } else {
        EXPECT_THROW(Hex2Bin(text), EConvertError) << c << " at " << pos;
      }
    }
  }
}

TEST(Chars, B2CAndUpString) {
  EXPECT_EQ(B2C(0x41), 'A');
  EXPECT_EQ(B2C1(0xE9), '\xE9');
  EXPECT_EQ(B2C(0), '\0');
  EXPECT_EQ(UpString("abc xyz 09 !~ \xE9\xFF\x80"), "ABC XYZ 09 !~ \xE9\xFF\x80");
  EXPECT_EQ(UpString("\0a"s), "\0A"s);
}

TEST(Time, NowUTCIsTheSystemClock) {
  // std::time may read a coarse clock that lags the one NowUTC reads by a tick, so take the
  // bounds from the same precise clock.
  auto unixNow = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  // NowUTC drops the microseconds below a whole millisecond, so it can read almost 1 ms early; the
  // margin covers that.
  TDateTime before = UnixDateDelta + (unixNow() - 0.001) / SecsPerDay;
  TDateTime now = NowUTC();
  TDateTime after = UnixDateDelta + (unixNow() + 0.001) / SecsPerDay;
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
  // Millisecond resolution: the value is a whole number of milliseconds (a day count near 46000
  // holds milliseconds to about 1e-3 of a millisecond, so allow a little more than that).
  double ms = now * MSecsPerDay;
  EXPECT_NEAR(ms, std::round(ms), 0.05);
}

TEST(Streams, StringRecordsRoundTrip) {
  TMemoryStream s;
  // 300 needs both length bytes, and 65535 is the longest record a 16-bit length can describe.
  const std::string texts[] = {"", "a", "\0\xFF\x01"s, std::string(300, 'x'), std::string(65535, '\x80')};
  for (const auto& t : texts) StreamWriteString(s, t);
  s.SetPosition(0);
  for (const auto& t : texts) EXPECT_EQ(StreamReadString(s), t);
  EXPECT_EQ(s.GetPosition(), s.GetSize());
}

TEST(Streams, RecordLayout) {
  TMemoryStream s;
  StreamWriteString(s, "");
  StreamWriteString(s, std::string(258, 'z'));
  // 258 is 0x0102, stored low byte first as 02 01, after the two zero bytes of the empty record.
  EXPECT_EQ(s.GetData().substr(0, 4), "\x00\x00\x02\x01"s);
  EXPECT_EQ(s.GetSize(), 2 + 2 + 258);
}

TEST(Streams, OverlongStringIsRefusedBeforeWriting) {
  TMemoryStream s;
  EXPECT_THROW(StreamWriteString(s, std::string(65536, 'x')), EWriteError);
  EXPECT_EQ(s.GetSize(), 0);
}

TEST(Streams, ShortRecordsRaiseReadError) {
  // No length at all, half a length, and a length of 5 with four bytes behind it. The last literal
  // is split because \x00 would otherwise take the letters as further hexadecimal digits.
  for (const std::string& data : {""s, "\x05"s, "\x05\x00" "abcd"s}) {
    TMemoryStream s(data);
    EXPECT_THROW(StreamReadString(s), EReadError) << data.size();
  }
}

TEST(Streams, StreamToStringTakesTheRest) {
  TMemoryStream s("hello world");
  s.SetPosition(6);
  EXPECT_EQ(StreamToString(s), "world");
  EXPECT_EQ(s.GetPosition(), 11);
  EXPECT_EQ(StreamToString(s), "");
}

TEST(Streams, StringToStreamWritesAtPosition) {
  TMemoryStream s("abcdef");
  s.SetPosition(2);
  StringToStream("XY", s);
  StringToStream("", s);
  EXPECT_EQ(s.GetData(), "abXYef");
  EXPECT_EQ(s.GetPosition(), 4);
}

}  // namespace
}  // namespace smskit
