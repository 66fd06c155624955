/*
 * Checks the string utilities mostly through tables: each row holds an input or a finished result
 * beside the expected text, and one loop compares them. Strings that contain a zero byte are built
 * with an explicit length, as a plain literal would end there. The tests share one piece of state,
 * the hexadecimal prefix, which the fixture sets back after each test.
 */
#include "smskit/util/aux_str.h"

#include <gtest/gtest.h>

#include <random>

namespace smskit::AuxStr {
namespace {

// Restores HexPrefix when a test changes it.
class AuxStrTest : public ::testing::Test {
 protected:
  // HexPrefix is one variable for the whole program, so a changed value would otherwise reach the
  // next test, whose tables expect '$'.
  void TearDown() override { HexPrefix = '$'; }
};

TEST_F(AuxStrTest, CaseAndBlanksTouchOnlyAsciiLettersAndByte32) {
  // The length 8 keeps the zero byte and the q behind it. 0xE4 must come back unchanged, since
  // only 'a'-'z' have an upper case here.
  EXPECT_EQ(UpString(std::string("ab\xE4z-Z\0q", 8)), std::string("AB\xE4Z-Z\0Q", 8));
  EXPECT_EQ(LoString("AB\xC4Zz1"), "ab\xC4zz1");
  // The tab ends the trimming although it looks blank, so it survives together with anything
  // behind it.
  EXPECT_EQ(LTrim("  \ta b  "), "\ta b  ");
  EXPECT_EQ(RTrim("  a b\t  "), "  a b\t");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(" \tx\t "), "\tx\t");
}

TEST_F(AuxStrTest, FieldWidthsRepetitionAndReversal) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {LStr("abc", 5), "abc  "}, {LStr("abc", 2), "ab"}, {LStr("abc", 3), "abc"}, {LStr("abc", 0), ""},
      {LStr("abc", -1), ""},     {RStr("abc", 5), "  abc"}, {RStr("abc", 2), "bc"}, {RStr("abc", 0), ""},
      {ReplStr("ab", 3), "ababab"}, {ReplStr("ab", 0), ""}, {ReplStr("ab", -2), ""},
      {ReplSpace(3), "   "},    {ReplSpace(-1), ""},       {RevStr("abc"), "cba"},
      {RevStr(std::string("a\0b", 3)), std::string("b\0a", 3)},
      {iif(true, "a", "b"), "a"}, {iif(false, "a", "b"), "b"},
  };
  // The rows hold only results, not the calls, so the index is what leads from a failure back to
  // its row.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST_F(AuxStrTest, GetStringCutsThePieceOut) {
  struct Case {
    std::string s;
    int position, count;
    std::string piece, rest;
  } cases[] = {
      {"abcdef", 2, 3, "bcd", "aef"},
      {"abcdef", 1, 6, "abcdef", ""},
      {"abcdef", 5, 10, "ef", "abcd"},   // count past the end
      {"abcdef", 7, 1, "", "abcdef"},    // position beyond the end
      {"abcdef", 100, 3, "", "abcdef"},
      {"abcdef", 3, 0, "", "abcdef"},
      {"abcdef", 3, -2, "", "abcdef"},
      {"abcdef", 0, 2, "ab", "cdef"},    // below 1 counts as 1
      {"", 1, 1, "", ""},
  };
  // Each row is copied because GetString cuts the piece out of its argument: after the call c.s
  // holds the rest. The trace is built first and so shows the uncut text.
  for (auto c : cases) {
    SCOPED_TRACE(c.s + " @" + std::to_string(c.position) + "," + std::to_string(c.count));
    EXPECT_EQ(GetString(c.s, c.position, c.count), c.piece);
    EXPECT_EQ(c.s, c.rest);
  }
}

TEST_F(AuxStrTest, StrToNum) {
  // Leading zeros are dropped before the sign or prefix is looked at, so "00-5" is -5 and "0$FF"
  // is 255. That lets the padded output of NumToStrI be read back. The limits are tested on both
  // sides: 2147483647 is kept, 2147483648 gives 0.
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"", 0},          {"000", 0},         {"   ", 0},        {"$", 0},         {"$1G", 0},
      {"$1F", 31},      {"$1f", 31},        {"$FFFFFFFF", -1}, {"$7FFFFFFF", 2147483647},
      {"$80000000", static_cast<std::int32_t>(0x80000000u)},   {"0$FF", 255},    {"$00FF", 255},
      {"-12", -12},     {"007", 7},         {"  42  ", 42},    {"+5", 5},        {"00-5", -5},
      {"2147483647", 2147483647},           {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},                    {"99999999999999999999", 0},
      {"12x", 0},       {"-", 0},           {"- 5", 0},        {"\t5", 0},       {"1 2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToNum(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(AuxStrTest, DecimalAndHexadecimalTexts) {
  // Padding counts the sign: "-5" has two characters, so width 4 adds two zeros and gives "00-5".
  // Hexadecimal digits come in whole bytes before padding: 5 is "05", and width 3 adds one more
  // zero for "$005".
  struct Case {
    std::string got, want;
  } cases[] = {
      {NumToStr(0), "0"},           {NumToStr(-2147483647 - 1), "-2147483648"},
      {NumToStrI(-5, 4), "00-5"},   {NumToStrI(42, 5), "00042"},  {NumToStrI(12345, 3), "12345"},
      {NumToStrI(7, 0), "7"},       {NumToHexStr(0), "$0"},       {NumToHexStr(10), "$0A"},
      {NumToHexStr(255), "$FF"},    {NumToHexStr(256), "$0100"},  {NumToHexStr(-1), "$FFFFFFFF"},
      {NumToHexStr(0x12345), "$012345"},                          {NumToHexStrI(255, 4), "$00FF"},
      {NumToHexStrI(0, 2), "$00"},  {NumToHexStrI(0x1234, 2), "$1234"}, {NumToHexStrI(5, 3), "$005"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST_F(AuxStrTest, HexPrefixIsReadAtEachCall) {
  HexPrefix = '#';
  EXPECT_EQ(NumToHexStr(255), "#FF");
  EXPECT_EQ(StrToNum("#1F"), 31);
  // Once '#' is the prefix, '$' is an ordinary character and the text is no longer a number.
  EXPECT_EQ(StrToNum("$1F"), 0);
  // Hex2Bin takes bare digits, so the prefix has no influence on it.
  EXPECT_EQ(Hex2Bin("41zz"), std::string("A\0", 2));
}

TEST_F(AuxStrTest, BinaryToHexAndBack) {
  EXPECT_EQ(Bin2Hex("\x01\xAB"), "01AB");
  EXPECT_EQ(Bin2Hex(""), "");
  struct Case {
    const char* hex;
    std::string bytes;
  } cases[] = {
      {"01ab", "\x01\xAB"},
      {"0G41", std::string("\0A", 2)},  // a pair that is not hexadecimal is the byte 0
      {"414", "A\x04"},                 // an odd last digit
      {"41 F", std::string("A\0", 2)},  // a blank is not a digit
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex2Bin(c.hex), c.bytes) << c.hex;

  // The fixed seed gives the same bytes on every run, so a failure can be repeated. The lengths
  // run from 0 to 49 and include the empty string.
  std::mt19937 rng(7);
  for (int n = 0; n < 50; ++n) {
    std::string x(static_cast<std::size_t>(n), '\0');
    for (char& b : x) b = static_cast<char>(rng() & 0xFF);
    EXPECT_EQ(Hex2Bin(Bin2Hex(x)), x);
  }
  // Random bytes may miss some values; this string contains each of the 256 once.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Hex2Bin(Bin2Hex(all)), all);
}

TEST_F(AuxStrTest, StripDecimalsAndExponent) {
  // Only zeros at the end of the fraction go, and the point with them if nothing is left, so
  // ".000" becomes empty. A point behind the E, as in "1E5.0", is no decimal point. In exponents
  // only leading zeros go, so "1E+100" stays, while an exponent without remaining digits
  // disappears together with its E and sign.
  struct Case {
    std::string got, want;
  } cases[] = {
      {StripDecimals("12.500"), "12.5"},      {StripDecimals("12.000"), "12"},
      {StripDecimals("1.50E+03"), "1.5E+03"}, {StripDecimals("1.00e5"), "1e5"},
      {StripDecimals("100"), "100"},          {StripDecimals("100E+00"), "100E+00"},
      {StripDecimals("0.0"), "0"},            {StripDecimals(".000"), ""},
      {StripDecimals("10.05"), "10.05"},      {StripDecimals("1E5.0"), "1E5.0"},
      {StripExponent("1.5E+003"), "1.5E+3"},  {StripExponent("1.5E+000"), "1.5"},
      {StripExponent("2E-010"), "2E-10"},     {StripExponent("1E05"), "1E05"},
      {StripExponent("1.5e-3"), "1.5e-3"},    {StripExponent("1.5"), "1.5"},
      {StripExponent("1E"), "1"},             {StripExponent("-E+00"), "-"},
      {StripExponent("1.5E+"), "1.5"},        {StripExponent("1E+100"), "1E+100"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

}  // namespace
}  // namespace smskit::AuxStr
