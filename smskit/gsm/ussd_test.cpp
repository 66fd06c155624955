#include "smskit/gsm/ussd.h"

#include <gtest/gtest.h>

#include <string>

#include "smskit/connect/errors.h"

namespace smskit {
namespace {

TEST(USSDCodec, RequestsAndAnswersInEachCoding) {
  struct Case {
    TUSSDCoding Coding;
    const char* Text;
    const char* Str;  // as the device takes and shows it
  };
  const Case cases[] = {
      {.Coding = ussdPlain, .Text = "*100#", .Str = "*100#"},
      {.Coding = ussdPackedHex, .Text = "*100#", .Str = "AA180C3602"},
      {.Coding = ussdUCS2Hex, .Text = "*100#", .Str = "002A0031003000300023"},
      // Seven characters leave seven spare bits: a CR fills them and the reader drops it.
      {.Coding = ussdPackedHex, .Text = "ABCDEFG", .Str = "41E19058341E1B"},
      {.Coding = ussdPackedHex, .Text = "Saldo: 5€", .Str = "D3309BFCD6816A9B32"},
      {.Coding = ussdUCS2Hex, .Text = "Баланс 5€", .Str = "04110430043B0430043D04410020003520AC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(USSDEncode(c.Text, c.Coding), c.Str);
    EXPECT_EQ(USSDDecode(c.Str, kUSSDRequestDCS, c.Coding), c.Text);
  }
}

TEST(USSDCodec, TheDataCodingChoosesTheAlphabetOfHexAnswers) {
  // A plain-coding device shows a UCS-2 answer (0x48) as hex; so does a packed-hex one.
  EXPECT_EQ(USSDDecode("00480069", 0x48, ussdPlain), "Hi");
  EXPECT_EQ(USSDDecode("00480069", 0x48, ussdPackedHex), "Hi");
  EXPECT_EQ(USSDDecode("4869", 0x44, ussdPackedHex), "Hi");  // 8-bit
  EXPECT_EQ(USSDDecode("C834", -1, ussdPackedHex), "Hi");    // no coding given: the default alphabet
  // What is not the hex it should be is kept as it came rather than lost.
  EXPECT_EQ(USSDDecode("Balance 5", 0x0F, ussdPackedHex), "Balance 5");
  EXPECT_EQ(USSDDecode("00H", 0x48, ussdUCS2Hex), "00H");
}

TEST(USSDCodec, RefusesTextTheCodingCannotCarry) {
  EXPECT_THROW(USSDEncode("*100#\"", ussdPlain), EGSMError);  // would end the quoted parameter
  EXPECT_THROW(USSDEncode("*100#\r", ussdPlain), EGSMError);
  EXPECT_THROW(USSDEncode("Grüße", ussdPlain), EGSMError);  // not ASCII: the TE character set decides
  EXPECT_THROW(USSDEncode("Баланс", ussdPackedHex), EGSMError);
  EXPECT_THROW(USSDEncode(std::string(183, '1'), ussdPackedHex), EGSMError);
  EXPECT_THROW(USSDEncode(std::string(81, '1'), ussdUCS2Hex), EGSMError);
  EXPECT_EQ(USSDEncode(std::string(182, '1'), ussdPlain).size(), 182u);
  EXPECT_EQ(USSDEncode("Grüße", ussdUCS2Hex), "0047007200FC00DF0065");
}

TEST(USSDCodec, ReadsLinesWithAndWithoutText) {
  TUSSDAnswer a;
  ASSERT_TRUE(ParseUSSDLine("+CUSD: 1,\"Menu, 1 or 2\",15", a, ussdPlain));
  EXPECT_EQ(a.Status, 1);
  EXPECT_TRUE(a.HasText);
  EXPECT_EQ(a.Text, "Menu, 1 or 2");
  EXPECT_EQ(a.DCS, 15);
  ASSERT_TRUE(ParseUSSDLine("+CUSD: 4", a, ussdUCS2Hex));
  EXPECT_EQ(a.Status, 4);
  EXPECT_FALSE(a.HasText);
  ASSERT_TRUE(ParseUSSDLine("+CUSD: 0,\"AA180C3602\"", a, ussdPackedHex));
  EXPECT_EQ(a.Text, "*100#");
  EXPECT_FALSE(ParseUSSDLine("+CUSD: x", a, ussdPlain));
  EXPECT_FALSE(ParseUSSDLine("+CUSDX", a, ussdPlain));
  EXPECT_TRUE(USSDStatusIsError(4));
  EXPECT_FALSE(USSDStatusIsError(2));
  EXPECT_TRUE(USSDStatusIsError(17));
}

TEST(USSDCodec, GathersAQuotedTextOverSeveralLines) {
  TUSSDLines lines;
  EXPECT_TRUE(TUSSDLines::Starts("+CUSD: 1,\"Menu"));
  EXPECT_FALSE(lines.Feed("+CUSD: 1,\"Menu"));
  EXPECT_FALSE(lines.Feed("1 Balance"));
  EXPECT_TRUE(lines.Feed("2 Data\",15"));
  EXPECT_EQ(lines.Take(), "+CUSD: 1,\"Menu\n1 Balance\n2 Data\",15");
  EXPECT_FALSE(lines.Pending());
  EXPECT_TRUE(lines.Feed("+CUSD: 0"));
  EXPECT_EQ(lines.Take(), "+CUSD: 0");
  // A quote never closed ends at the bound, closed, rather than swallowing every later line.
  EXPECT_FALSE(lines.Feed("+CUSD: 0,\"" + std::string(1000, 'x')));
  bool done = false;
  for (int i = 0; i < 10 && !done; ++i) done = lines.Feed(std::string(1000, 'y'));
  EXPECT_TRUE(done);
  const std::string whole = lines.Take();
  EXPECT_LE(whole.size(), TUSSDLines::kMaxUSSDLine + 1);
  EXPECT_EQ(whole.back(), '"');
}

}  // namespace
}  // namespace smskit
