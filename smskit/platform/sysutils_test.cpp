/*
 * Checks the conversions at their limits: the ends of the int and 64-bit ranges, malformed
 * numbers, padding, bytes above 127 and one-digit date fields. Tables and literals state the
 * expected results, so the tests need no shared state.
 */
#include "smskit/platform/sysutils.h"

#include <gtest/gtest.h>

#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

TEST(SysUtils, StrToIntAcceptsDecimalAndHexWithinRange) {
  // `value` counts only where `ok` is true. The minimum is written as -2147483647 - 1 because
  // 2147483648 does not fit an int literal.
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},          {"  42", true, 42},       {"-17", true, -17},
      {"+5", true, 5},         {"$1F", true, 31},        {"0x1f", true, 31},
      {"2147483647", true, 2147483647},                  {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999999", false, 0},
      {"", false, 0},          {"-", false, 0},          {"$", false, 0},
      {"12 ", false, 0},       {"1a", false, 0},         {"$G", false, 0},
  };
  for (const auto& c : cases) {
    // No row expects -99, so a successful call that failed to store its result would show up.
    int v = -99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
      EXPECT_EQ(StrToIntDef(c.text, -1), -1) << c.text;
    }
  }
  try {
    StrToInt("12x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12x' is not a valid integer value");
  }
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
}

TEST(SysUtils, IntToHexIsUpperCaseAndPaddedToTheTypeWidth) {
  EXPECT_EQ(IntToHex(255, 2), "FF");
  EXPECT_EQ(IntToHex(10, 4), "000A");
  EXPECT_EQ(IntToHex(0x12345, 2), "12345");
  EXPECT_EQ(IntToHex(0, 0), "0");
  // The width asked for is a minimum: -1 as a 32-bit int needs eight digits.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  // The conversion goes through the unsigned type of the same size, so -2 in eight bits is 0xFE,
  // not a 32-bit pattern.
  EXPECT_EQ(IntToHex(static_cast<std::int8_t>(-2), 1), "FE");
  EXPECT_EQ(IntToStr(-1234567890123LL), "-1234567890123");
}

TEST(SysUtils, TrimAndCase) {
  // The control byte 0x01 is trimmed like a blank, while the blank inside the text stays.
  EXPECT_EQ(Trim(" \t\r\n ab c\x01 "), "ab c");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xE9x\xE9"), "\xE9x\xE9");  // bytes above 127 are not white space
  // The literal is split because a hexadecimal escape takes in as many hex digits as follow, and
  // the "A" would become part of it.
  EXPECT_EQ(UpperCase("abz\xE9" "AZ"), "ABZ\xE9" "AZ");
  EXPECT_EQ(LowerCase("ABZ\xC9" "az"), "abz\xC9" "az");
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("Hello", "Hell"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  EXPECT_LT(CompareStr("B", "a"), 0);  // case matters: 'B' < 'a'
  // With case ignored this is 'B' (66) against 'A' (65), the reverse of the CompareStr result.
  EXPECT_GT(CompareText("B", "a"), 0);
}

TEST(SysUtils, DateAndTimeTexts) {
  TDateTime dt = EncodeDateTime(2003, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(DateToStr(dt), "2003-03-05");
  EXPECT_EQ(TimeToStr(dt), "14:07:09");
  EXPECT_EQ(DateTimeToStr(dt), "2003-03-05 14:07:09");
  EXPECT_EQ(TimeToStr(EncodeTime(0, 0, 0, 0)), "00:00:00");
}

}  // namespace
}  // namespace smskit
