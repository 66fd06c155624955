/*
 * Checks the conversions in both directions, including what replaces malformed input and which
 * characters the 8-bit form cannot hold.
 */
#include "smskit/util/unicode.h"

#include <gtest/gtest.h>

namespace smskit {
namespace {

TEST(Unicode, WideRoundTripsEveryPlane) {
  const std::string text = "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80";  // héllo € 😀
  std::u16string wide = UTF8ToWide(text);
  EXPECT_EQ(wide, (std::u16string{u'h', 0xE9, u'l', u'l', u'o', u' ', 0x20AC, u' ', 0xD83D, 0xDE00}));
  EXPECT_EQ(WideToUTF8(wide), text);
}

TEST(Unicode, MalformedInputBecomesReplacementCharacters) {
  // Expects one replacement per refused byte: ED A0 80 would decode to the surrogate U+D800, so
  // all three bytes are replaced singly.
  struct Case {
    std::string in;
    std::u16string want;
  } cases[] = {
      {"\xC3", u"\uFFFD"},              // truncated sequence
      {"\x80" "a", u"\uFFFDa"},          // stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},     // overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(UTF8ToWide(c.in), c.want);
  EXPECT_EQ(WideToUTF8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

TEST(Unicode, EightBitTextKeepsTheEuroAt0x80) {
  // The literal is split because "a" is a hexadecimal digit and would otherwise join the escape
  // before it.
  EXPECT_EQ(ISOToUTF8("\x80\xE9" "a"), "\xE2\x82\xAC\xC3\xA9" "a");
  std::string iso;
  EXPECT_TRUE(UTF8ToISO("\xE2\x82\xAC\xC3\xA9" "a", iso));
  EXPECT_EQ(iso, "\x80\xE9" "a");
  EXPECT_FALSE(UTF8ToISO("a\xE2\x98\x83" "b", iso));  // a snowman has no 8-bit form
  EXPECT_EQ(iso, "ab");
}

}  // namespace
}  // namespace smskit
