/*
 * Checks the conversions between GSM text and UTF-16 against fixed pairs: what the alphabet can
 * express must survive both directions, and what it cannot is dropped and reported.
 */
#include "smskit/xsms/gsm_text.h"

#include <gtest/gtest.h>

#include <string>

namespace smskit {
namespace {

TEST(GSMText, ConvertsBothWays) {
  struct {
    std::u16string text;
    std::string gsm;
  } cases[] = {
      {u"hello", "hello"},
      {u"@\u00A3$\u00A5", std::string("\x00\x01\x02\x03", 4)},
      {u"\u20AC[]", "\x1B\x65\x1B\x3C\x1B\x3E"},
      {u"\u0394\u03A6\u039E", "\x10\x12\x1A"},
      {u"\u00E0\u00FC\n", "\x7F\x7E\n"},
      {u"\f", "\x1B\x0A"},
  };
  for (const auto& c : cases) {
    std::string gsm;
    EXPECT_TRUE(WideToGSM(c.text, gsm));
    EXPECT_EQ(gsm, c.gsm);
    EXPECT_EQ(GSMToWide(c.gsm), c.text);
  }
}

TEST(GSMText, ReportsCharactersOutsideTheAlphabet) {
  // The middle dot would arrive as Delta; the escape character and U+0080 are not text.
  for (std::u16string text : {u"a\u00B7", u"a\u0105", u"a\x1B", u"a\u0080", u"a\U0001F600", u"a`"}) {
    // Starts empty, so the "a" left at the end shows that a false result still delivers the
    // convertible characters.
    std::string gsm;
    EXPECT_FALSE(WideToGSM(text, gsm));
    EXPECT_EQ(gsm, "a");
  }
}

TEST(GSMText, ReadsUnlistedExtensionsAndTrailingEscapes) {
  // The input is escape, 0x41, x, escape: the hexadecimal escape \x41 ends at the x.
  EXPECT_EQ(GSMToWide("\x1B\x41x\x1B"), u" x");
  EXPECT_EQ(GSMToWide("\xC1"), u"A");  // low seven bits
}

TEST(GSMText, ISOTextHasTheEuroAt0x80) { EXPECT_EQ(ISOToWide("\x80\xE9"), u"\u20AC\u00E9"); }

}  // namespace
}  // namespace smskit
