#include "smskit/gsm/septets.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "smskit/connect/helpers.h"

namespace smskit {
namespace {

using namespace std::string_literals;

std::string Digits(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s.push_back(static_cast<char>('0' + i % 10));
  return s;
}

TEST(Septets, EncodeStringKnownAnswers) {
  struct Case {
    std::string text;
    bool packed;
    std::string hex;
  } cases[] = {
      {"hellohello", true, "0AE8329BFD4697D9EC37"},
      {"A", true, "0141"},
      {"AB", true, "024121"},
      {Digits(7), true, "0731D98C56B3DD00"},
      {Digits(8), true, "0831D98C56B3DD70"},
      {Digits(9), true, "0931D98C56B3DD7039"},
      {"", true, "00"},
      {"\x00\x80\xFF"s, false, "030080FF"},
      {"", false, "00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bin2Hex(EncodeString(c.text, c.packed)), c.hex) << c.text;
    EXPECT_EQ(DecodeString(Hex2Bin(c.hex), c.packed), c.text) << c.hex;
  }
}

// A bit-by-bit reference of GSM 03.38 §6.1.2.1.1: septet j occupies bits fill + 7j onwards,
// least significant bit first.
std::vector<std::uint8_t> ReferencePack(const std::string& s, unsigned fill) {
  std::vector<std::uint8_t> out((s.size() * 7 + fill + 7) / 8, 0);
  std::size_t bit = fill;
  for (unsigned char c : s) {
    for (int b = 0; b < 7; ++b, ++bit) {
      if ((c >> b) & 1) out[bit / 8] |= static_cast<std::uint8_t>(1 << (bit % 8));
    }
  }
  return out;
}

TEST(Septets, PackAndUnpackMatchTheBitLayoutForEveryLengthAndFill) {
  std::mt19937 rng(7);
  for (unsigned fill = 0; fill < 7; ++fill) {
    for (std::size_t n = 0; n <= 170; ++n) {
      std::string s(n, '\0');
      for (char& c : s) c = static_cast<char>(rng() & 0x7F);
      std::vector<std::uint8_t> want = ReferencePack(s, fill);
      ASSERT_EQ(PackedOctets(n, fill), want.size());
      // Exactly sized buffers, so that the sanitizer catches a write or read past the end.
      std::vector<std::uint8_t> got(want.size());
      PackSeptets(reinterpret_cast<const std::uint8_t*>(s.data()), n, got.data(), fill);
      ASSERT_EQ(got, want) << "n=" << n << " fill=" << fill;
      std::vector<std::uint8_t> back(n);
      UnpackSeptets(want.data(), n, back.data(), fill);
      ASSERT_EQ(std::string(back.begin(), back.end()), s) << "n=" << n << " fill=" << fill;
    }
  }
}

TEST(Septets, PackingUsesTheLowSevenBits) {
  EXPECT_EQ(EncodeString("\xC1"s, true), EncodeString("A", true));
}

TEST(Septets, DecodeStringStopsAtTheEndOfShortData) {
  EXPECT_EQ(DecodeString("", true), "");
  EXPECT_EQ(DecodeString("", false), "");
  EXPECT_EQ(DecodeString("\x0A\xE8\x32"s, true), "he");  // 16 bits hold two whole septets
  EXPECT_EQ(DecodeString("\x05" "ab"s, false), "ab");
}

TEST(Alphabet, ISOtoSMSAndBack) {
  struct Case {
    std::string iso, gsm;
  } cases[] = {
      {"[x]", "\x1B\x3C\x78\x1B\x3E"},
      {"@", "\x00"s},
      {"Hello, world!", "Hello, world!"},
      {"$\xA3\xA5\xE8\xE9\xF9\xEC\xF2\xC7\xD8\xF8\xC5\xE5_", "\x02\x01\x03\x04\x05\x06\x07\x08\x09\x0B\x0C\x0E\x0F\x11"},
      {"\xC6\xE6\xDF\xC9\xA4\xA1\xC4\xD6\xD1\xDC\xA7\xBF\xE4\xF6\xF1\xFC\xE0",
       "\x1C\x1D\x1E\x1F\x24\x40\x5B\x5C\x5D\x5E\x5F\x60\x7B\x7C\x7D\x7E\x7F"},
      {"\x0C^{}\\~|\x80", "\x1B\x0A\x1B\x14\x1B\x28\x1B\x29\x1B\x2F\x1B\x3D\x1B\x40\x1B\x65"},
      {"a\r\nb", "a\r\nb"},
      {"\xB7", "\x10"},  // the first of the Greek capitals that read as a middle dot
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bin2Hex(ISOtoSMS(c.iso)), Bin2Hex(c.gsm)) << c.iso;
    EXPECT_EQ(SMStoISO(c.gsm), c.iso) << Bin2Hex(c.gsm);
  }
}

TEST(Alphabet, UntranslatableCharactersAreDropped) {
  EXPECT_EQ(ISOtoSMS("`\xE1"), "");
  EXPECT_EQ(ISOtoSMS("a`b"), "ab");
}

TEST(Alphabet, SMStoISOEdges) {
  struct Case {
    std::string gsm, iso;
  } cases[] = {
      {"\x1B\x41", " "},          // unlisted extension
      {"ab\x1B", "ab"},           // trailing escape
      {"\x1B\x1B\x3C", "["},      // two escapes count as one
      {"\x12\x1A", "\xB7\xB7"},   // Greek capitals
      {"\xC1", "A"},              // high bit ignored
  };
  for (const auto& c : cases) EXPECT_EQ(SMStoISO(c.gsm), c.iso) << Bin2Hex(c.gsm);
}

// The conversions take a fast path over runs of plain characters, in blocks; an extension character,
// an untranslatable one or an escape code anywhere in a long text must still come out right.
TEST(Alphabet, SpecialCharactersAtEveryPositionOfALongText) {
  const std::string plain(40, 'a');
  for (std::size_t pos = 0; pos < plain.size(); ++pos) {
    std::string iso = plain;
    iso[pos] = '[';  // an extension character: two codes
    std::string gsm = ISOtoSMS(iso);
    EXPECT_EQ(gsm, plain.substr(0, pos) + "\x1B\x3C" + plain.substr(pos + 1)) << pos;
    EXPECT_EQ(SMStoISO(gsm), iso) << pos;
    iso[pos] = '`';  // outside the table: dropped
    EXPECT_EQ(ISOtoSMS(iso), plain.substr(0, pos) + plain.substr(pos + 1)) << pos;
  }
}

TEST(Alphabet, EveryISOCharacterTheTableHoldsRoundTrips) {
  for (int c = 0; c < 256; ++c) {
    if (c == kGsmEscape) continue;  // maps to the escape code itself, which SMStoISO consumes
    std::string iso(1, static_cast<char>(c));
    std::string gsm = ISOtoSMS(iso);
    if (!gsm.empty()) {
      EXPECT_EQ(SMStoISO(gsm), iso) << c;
    }
  }
}

TEST(BCD, Conversions) {
  EXPECT_EQ(Byte2BCD(0), 0x00);
  EXPECT_EQ(Byte2BCD(99), 0x99);
  EXPECT_EQ(Byte2BCD(7), 0x70);
  EXPECT_EQ(Byte2BCD(23), 0x32);
  EXPECT_EQ(BCD2Byte(0x70), 7);
  EXPECT_EQ(BCD2Byte(0x21), 12);
  EXPECT_EQ(BCD2Byte(0x4A), 104);
  for (int b = 0; b < 100; ++b) EXPECT_EQ(BCD2Byte(Byte2BCD(static_cast<std::uint8_t>(b))), b);
}

TEST(Bits, MaskOperations) {
  std::uint8_t b = 0x00;
  SetBit(b, 6, true);
  SetBit(b, 0, true);
  EXPECT_EQ(b, 0x41);
  EXPECT_TRUE(GetBit(b, 6));
  EXPECT_FALSE(GetBit(b, 5));
  SetBit(b, 6, false);
  EXPECT_EQ(b, 0x01);
  Set2Bits(b, 3, 7);  // only the low two bits of the value
  EXPECT_EQ(b, 0x19);
  EXPECT_EQ(Get2Bits(b, 3), 3);
  Set2Bits(b, 3, 2);
  EXPECT_EQ(b, 0x11);
  EXPECT_EQ(Get2Bits(0xC0, 6), 3);
}

}  // namespace
}  // namespace smskit
