#include "smskit/gsm/sms_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "smskit/util/unicode.h"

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
    std::string gsm;
    EXPECT_FALSE(WideToGSM(text, gsm));
    EXPECT_EQ(gsm, "a");
  }
}

TEST(GSMText, ReadsUnlistedExtensionsAndTrailingEscapes) {
  EXPECT_EQ(GSMToWide("\x1B\x41x\x1B"), u" x");
  EXPECT_EQ(GSMToWide("\xC1"), u"A");  // low seven bits
}

TEST(GSMText, ISOTextHasTheEuroAt0x80) { EXPECT_EQ(ISOToWide("\x80\xE9"), u"\u20AC\u00E9"); }

TEST(SMSText, ReadsUserDataInEveryCoding) {
  struct {
    std::uint8_t dcs;
    std::string ud;
    std::string utf8;
  } cases[] = {
      // 7-bit: the Greek capitals, which ISO 8859-1 cannot hold, and the euro of the extension table.
      {0x00, "\x10 \x12 \x1B\x65", "\u0394 \u03A6 \u20AC"},
      {0xF0, "\x1B\x3C\x1B\x2F", "[\\"},  // coding group F, 7-bit
      {0x04, "\x80\xE9", "\u20AC\u00E9"},
      {0xF4, "A\xFF", "A\u00FF"},  // coding group F, 8-bit
      {0x08, std::string("\x00\x41\x01\x05\xD8\x3D\xDE\x00", 8), "A\u0105\U0001F600"},  // a surrogate pair
      {0x08, std::string("\xD8\x3D\x00\x41", 4), "\uFFFDA"},  // a lone surrogate
      {0x0C, "ab", "ab"},  // reserved coding: octets
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserDataToUTF8(c.ud, c.dcs), c.utf8) << int{c.dcs};
    EXPECT_EQ(WideToUTF8(UserDataToWide(c.ud, c.dcs)), c.utf8) << int{c.dcs};
  }
}

TEST(SMSText, ChoosesSevenBitWheneverTheAlphabetHoldsTheText) {
  struct {
    std::u16string text;
    TTextCoding coding;
  } cases[] = {
      {u"", sdcSeptets},
      {u"hello", sdcSeptets},
      {u"\u0394\u03A3 \u20AC{}~", sdcSeptets},
      {u"caf\u00E9 \u00C6\u00DF\n", sdcSeptets},
      {u"a\u00B7", sdcUCS2},  // the middle dot has no code of its own
      {u"\u0105", sdcUCS2},
      {u"\U0001F600", sdcUCS2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseTextCoding(c.text), c.coding) << WideToUTF8(c.text);
    EXPECT_EQ(FitsGSMAlphabet(c.text), c.coding == sdcSeptets);
    std::string ud;
    EXPECT_TRUE(WideToUserData(c.text, c.coding, ud));
    EXPECT_EQ(UserDataToWide(ud, DCSOf(c.coding)), c.text);
  }
}

TEST(SMSText, ReportsCharactersTheCodingCannotHold) {
  struct {
    std::u16string text;
    TTextCoding coding;
    std::string ud;
  } cases[] = {
      {u"a\u0105", sdcSeptets, "a"},
      {u"\u20AC\u00FF", sdcOctets, "\x80\xFF"},
      {u"a\u0080", sdcOctets, "a"},  // 0x80 stands for the euro sign
      {u"a\u0394", sdcOctets, "a"},
  };
  for (const auto& c : cases) {
    std::string ud;
    EXPECT_EQ(WideToUserData(c.text, c.coding, ud), c.ud.size() == c.text.size());
    EXPECT_EQ(ud, c.ud);
  }
}

}  // namespace
}  // namespace smskit
