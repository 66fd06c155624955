#include "smskit/gsm/at_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smskit/connect/errors.h"
#include "smskit/gsm/gsm_messages.h"

namespace smskit {
namespace {

using namespace std::string_literals;

TEST(AnswerText, ResponseRoutines) {
  struct Case {
    std::string s;
    bool response;
    std::string stripped;
  } cases[] = {
      {"+CSQ: 17,99", true, "17,99"},
      {"^SMGO: 0", true, "0"},
      {"+CPMS:\"SM\"", false, "+CPMS:\"SM\""},  // no ": "
      {"OK", false, "OK"},
      {"", false, ""},
      {"+CPIN:   READY  ", true, "READY"},
      {"RING: 1", false, "RING: 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsATResponse(c.s), c.response) << c.s;
    EXPECT_EQ(StripATResponse(c.s), c.stripped) << c.s;
  }
  EXPECT_EQ(TrimQuotes("\"SM\""), "SM");
  // Quotes are stripped as a run, not as one pair, so the two leading quotes here both go.
  EXPECT_EQ(TrimQuotes("\"\"ME\""), "ME");
  EXPECT_EQ(TrimQuotes("\"\""), "");
  EXPECT_EQ(TrimQuotes("a\"b"), "a\"b");
}

TEST(AnswerText, ExtractParamWalksAList) {
  struct Case {
    std::string s;
    std::vector<std::string> params;
  } cases[] = {
      {"\"a,b\",3", {"\"a,b\"", "3"}},
      {"\"SM\", 12 , 30", {"\"SM\"", "12", "30"}},
      {"1,,\"x\"", {"1", "", "\"x\""}},
      {"\"+15551234567\",,\"03/03/05,14:07:09+04\"", {"\"+15551234567\"", "", "\"03/03/05,14:07:09+04\""}},
      {"\"unclosed,3", {"\"unclosed,3"}},
  };
  for (const Case& c : cases) {
    // The position is 1-based and carried from call to call. For "a,b",3 (7 characters) the first
    // call stops past the comma at 6 and leaves 7, and the second returns 3 and leaves 8, which is
    // length + 1.
    int pos = 1;
    for (const std::string& expected : c.params) EXPECT_EQ(ExtractParam(c.s, pos), expected) << c.s;
    EXPECT_EQ(pos, static_cast<int>(c.s.size()) + 1) << c.s;
    // An empty result does not by itself mean the end, since 1,,"x" yields one in the middle; only
    // the position tells the two apart.
    EXPECT_EQ(ExtractParam(c.s, pos), "") << "past the end of " << c.s;
  }
}

TEST(AnswerText, ExtractParamSet) {
  // Lists the set in ascending order, which is why 7 comes before 254 in the expected values
  // although the input names it last.
  auto numbers = [](const TByteSet& set) {
    std::vector<int> v;
    for (int i = 0; i < 256; ++i)
      if (set.test(static_cast<std::size_t>(i))) v.push_back(i);
    return v;
  };
  struct Case {
    std::string s;
    std::vector<std::vector<int>> sets;
  } cases[] = {
      {"(0-3)", {{0, 1, 2, 3}}},
      {"(0,2)", {{0, 2}}},
      {"(1,3-5)", {{1, 3, 4, 5}}},
      {"(0-2),(0-3),(0,2),(0-2),(0,1)", {{0, 1, 2}, {0, 1, 2, 3}, {0, 2}, {0, 1, 2}, {0, 1}}},
      {"(0,1,2), (0-3) ,2", {{0, 1, 2}, {0, 1, 2, 3}, {2}}},
      {"(),(254-300,999999999999,7)", {{}, {7, 254, 255}}},
      {"(2", {{2}}},
  };
  for (const Case& c : cases) {
    int pos = 1;
    // In (254-300,999999999999,7) the range is clipped at 255 and the huge number is left out
    // without disturbing the 7 after it. A missing closing parenthesis, as in (2, still gives the
    // number.
    for (const auto& expected : c.sets) EXPECT_EQ(numbers(ExtractParamSet(c.s, pos)), expected) << c.s;
  }
}

TEST(ATCommand, Name) {
  struct Case {
    std::string cmd, name;
  } cases[] = {
      {"AT+CMGS=23", "+CMGS"}, {"ATE1", "E1"}, {"AT", ""},        {"  at+cpms?", "+CPMS"},
      {"AT+CNMI=?", "+CNMI"},  {"AT&F;E0", "&F"}, {"AT^SMSO", "^SMSO"}, {"AT+CMGS=23>0011", "+CMGS"},
  };
  // The cut at the first separator means that a chain such as AT&F;E0 is named after its first
  // command, and that the body after > in a two-stage command never gets into the name.
  for (const Case& c : cases) EXPECT_EQ(ATCommandName(c.cmd), c.name) << c.cmd;
}

TEST(ATCommand, DeviceErrorMessage) {
  struct Case {
    std::string line, cmd, message;
  } cases[] = {
      {"+CMS ERROR: 500", "AT+CMGS=23",
       "+CMS ERROR: 500 \"Unknown error\" was returned on AT command: AT+CMGS=23"},
      {"+CMS ERROR: 304", "AT+CMGS=23",
       "+CMS ERROR: 304 \"Invalid PDU mode parameter\" was returned on AT command: AT+CMGS=23"},
      {"+CMS ERROR: 330", "AT+CSCA?", "+CMS ERROR: 330 \"SMSC address unknown\" was returned on AT command: AT+CSCA?"},
      {"+cme error: 11", "AT+CMGL", "+cme error: 11 \"SIM PIN required\" was returned on AT command: AT+CMGL"},
      {"+CME ERROR: abc", "AT+CPMS?", "+CME ERROR: abc was returned on AT command: AT+CPMS?"},
      {"+CME ERROR: 9", "AT", "+CME ERROR: 9 was returned on AT command: AT"},  // no such code
      {"+CMS ERROR: 2", "AT", "+CMS ERROR: 2 was returned on AT command: AT"},
      {"+CMS ERROR: 13", "AT", "+CMS ERROR: 13 was returned on AT command: AT"},
      {"+CMS ERROR: 313", "AT", "+CMS ERROR: 313 \"SIM failure\" was returned on AT command: AT"},
      {"ERROR", "AT+CMGD=1", "ERROR was returned on AT command: AT+CMGD=1"},
      {"+CME ERROR: 16", "AT+CPIN=\"1234\"", "+CME ERROR: 16 \"Incorrect password\" was returned on AT command: AT+CPIN=****"},
  };
  for (const Case& c : cases) EXPECT_EQ(ATDeviceErrorMessage(c.line, c.cmd), c.message);
}

TEST(ATCommand, ErrorTextsAsListed) {
  // A few that show the exact spelling; the rest are data of the same form.
  EXPECT_STREQ(FindMessageText(5000 + 13), "SIM failure");
  // The run of three blanks belongs to the stored text and must survive any tidying of the table.
  EXPECT_STREQ(FindMessageText(5000 + 32), "Network not allowed   emergency calls only");
  EXPECT_STREQ(FindMessageText(5000 + 262), "SIM blocked");
  EXPECT_STREQ(FindMessageText(6000 + 340), "NO +CNMA ACK EXPECTED");
  EXPECT_STREQ(FindMessageText(6000 + 521), "timer expired");
  // +CME texts are keyed from 5000 and +CMS texts from 6000. Number 13 exists only in the first
  // group, so mixing up the bases would report a +CMS 13 as "SIM failure".
  EXPECT_EQ(FindMessageText(6000 + 13), nullptr);
  int cme = 0, cms = 0;
  // Stopping below 1000 keeps the 5000 group from running into the 6000 group. Each comparison
  // adds 0 or 1, so the totals change when an entry is added or lost.
  for (int n = 0; n < 1000; ++n) {
    cme += FindMessageText(5000 + n) != nullptr;
    cms += FindMessageText(6000 + n) != nullptr;
  }
  EXPECT_EQ(cme, 57);
  EXPECT_EQ(cms, 81);
}

TEST(Secrets, MaskedInTextAndInChunkedStreams) {
  struct Case {
    std::string text, masked;
  } cases[] = {
      {"AT+CPIN=\"1234\"\r", "AT+CPIN=****\r"},
      {"at+cpin=\"1234\"\r\r\nOK\r\n", "at+cpin=****\r\r\nOK\r\n"},
      {"AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n", "AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n"},
      {"AT+CPWD=\"SC\",\"1111\",\"2222\"\rAT+CLCK=\"SC\",0,\"1111\"\n",
       "AT+CPWD=****\rAT+CLCK=****\n"},
      {"AT+CSCA=\"+1555\"\r", "AT+CSCA=\"+1555\"\r"},
      // Chained after another command: masked to the line end (a quoted PIN may hold ';').
      {"AT+CMEE=1;+CPIN=\"1;2\";+CREG?\r", "AT+CMEE=1;+CPIN=****\r"},
      {"AT;+cpwd=\"SC\",\"1\",\"2\"\r", "AT;+cpwd=****\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaskATSecrets(c.text), c.masked);
    // Cut at every position: the secret never shows in either piece.
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      TATSecretMask mask;
      std::string joined = mask.Mask(c.text.substr(0, cut));
      joined += mask.Mask(c.text.substr(cut));
      EXPECT_EQ(joined, c.masked) << "cut at " << cut;
    }
  }
}

TEST(Secrets, ArgumentsThatWouldChangeTheCommandAreRefused) {
  // The s suffix keeps the embedded NUL: "12\0"s has three characters, whereas a plain literal
  // would end after 12 and be accepted.
  for (std::string bad : {"12\"34"s, "1234\r"s, "12\n34"s, "1234\x1A"s, "\x1B"s, "+1>5"s, "12\0"s, "\x7F"s})
    EXPECT_THROW(CheckATArgument(bad, "PIN"), EGSMError) << bad;
  // The two bytes above 0x7F must pass; where char is signed they are negative, so a plain "less
  // than space" comparison would refuse them as control bytes.
  for (std::string good : {""s, "1234"s, "+15550001234"s, "#31#"s, "\xC3\xA9"s})
    EXPECT_NO_THROW(CheckATArgument(good, "SCA")) << good;
  try {
    CheckATArgument("1\r", "PIN");
    FAIL();
  } catch (const EGSMError& e) {
    EXPECT_NE(std::string(e.what()).find("PIN"), std::string::npos);
  }
}

// ---- the answer collector

struct Collector {
  explicit Collector(const std::string& cmd, TATFlags flags, bool withList = true) {
    SetDefaultResultCodes(codes);
    answer.Start(ATCommandName(cmd), &codes, withList ? &list : nullptr);
    answer.SetFlags(flags);
  }
  void Feed(const std::string& chunk, bool promptAwaited = false) {
    answer.Feed(chunk, ChunkEndsLine(chunk, promptAwaited));
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> v;
    for (int i = 0; i < list.GetCount(); ++i) v.push_back(list[i]);
    return v;
  }
  TStringList codes;
  TStringList list;
  TATAnswer answer;
};

TEST(ATAnswer, ResultCodeTableDefaults) {
  TStringList codes;
  SetDefaultResultCodes(codes);
  // The comparison covers the order as well as the values. RING, BUSY and the NO lines have no
  // .Params entry, so they are not marked as final results.
  EXPECT_EQ(codes.GetText(),
            "OK=0\nRING=2\nNO CARRIER=3\nERROR=4\nNO DIAL TONE=6\nBUSY=7\n+CMS ERROR:=255\n+CME ERROR:=254\n"
            "OK.Params=RES,OK\nERROR.Params=RES,ERR\n+CMS ERROR:.Params=RES,ERR\n+CME ERROR:.Params=RES,ERR\n");
}

TEST(ATAnswer, ClassifiesLines) {
  struct Case {
    const char* title;
    std::string cmd;
    std::uint8_t flags;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    TATState state;
    int code;
    std::string resultLine;
  } cases[] = {
      {"filtered answer, echo ignored", "AT+CPMS?", 0x13,
       {"AT+CPMS?\r\r\n+CPMS: \"SM\",3,30,\"SM\",3,30\r\n\r\nOK\r\n"},
       {"\"SM\",3,30,\"SM\",3,30"}, atsResult | atsAnswer | atsBoth, 0, "OK"},
      {"split at every line end", "AT+CPMS?", 0x13,
       {"AT+CP", "MS?\r", "\r\n+CPMS", ": \"ME\"\r", "\n\r\nO", "K\r", "\n"},
       {"\"ME\""}, atsResult | atsAnswer | atsBoth, 0, "OK"},
      {"plain answer lines", "AT+CGMI", 0x03, {"\r\nSIEMENS\r\n\r\nOK\r\n"}, {"SIEMENS"},
       atsResult | atsAnswer | atsBoth, 0, "OK"},
      {"other +lines ignored without filter", "AT+CGMI", 0x03,
       {"\r\n+CREG: 1\r\n+CGMI: WAVECOM\r\nOK\r\n"}, {"+CGMI: WAVECOM"}, atsResult | atsAnswer | atsBoth, 0, "OK"},
      {"RING does not end the command", "AT+CSQ", 0x13, {"\r\nRING\r\n"}, {}, {}, 0, ""},
      {"numbered error gives code 4", "AT+CMGS=23", 0x01, {"\r\n+CMS ERROR: 304\r\n"}, {},
       atsResult | atsAnswer | atsBoth, 4, "+CMS ERROR: 304"},
      {"any line with ERROR", "AT+CMGD=1", 0x01, {"\r\nCOMMAND ERROR\r\n"}, {},
       atsResult | atsAnswer | atsBoth, 4, "COMMAND ERROR"},
      {"unfinished line waits", "AT+CSQ", 0x13, {"\r\n+CSQ: 17,9"}, {}, {}, 0, ""},
      {"line end wanted", "AT", 0x21, {"\r\nOK\r\n"}, {}, atsResult | atsAnswer | atsBoth | atsLineEnd, 0, "OK"},
      {"echoed PDU dropped at its Ctrl-Z", "AT+CMGS=22", 0x17,
       {"> ", "0011000B91\x1A", "\r\n+CMGS: 7\r\n\r\nOK\r\n"}, {"7"}, atsResult | atsAnswer | atsBoth, 0, "OK"},
  };
  for (const Case& c : cases) {
    Collector col(c.cmd, TATFlags::FromByte(c.flags));
    for (const std::string& chunk : c.chunks) col.Feed(chunk);
    EXPECT_EQ(col.Lines(), c.lines) << c.title;
    EXPECT_EQ(col.answer.GetState(), c.state) << c.title;
    EXPECT_EQ(col.answer.GetResultCode(), c.code) << c.title;
    EXPECT_EQ(col.answer.GetResultLine(), c.resultLine) << c.title;
  }
}

TEST(ATAnswer, PromptAndSuccess) {
  Collector col("AT+CMGS=23>0011", atfTwoStage);
  col.Feed("AT+CMGS=23\r\r\n> ", true);
  EXPECT_TRUE(col.answer.GetState().Contains(atsPrompt));

  Collector ok("AT", atfResultOK);
  ok.Feed("\r\nOK\r\n");
  EXPECT_TRUE(ok.answer.ResultIsSuccess());
  EXPECT_TRUE(ATAttemptComplete(atfResultOK | atfFilter | atfErrorEnds, ok.answer.GetState()));
  Collector err("AT", atfResultOK);
  err.Feed("\r\nERROR\r\n");
  EXPECT_FALSE(err.answer.ResultIsSuccess());
  EXPECT_TRUE(ATAttemptComplete(atfResultOK, err.answer.GetState()));  // complete, but no success
  EXPECT_FALSE(ATAttemptComplete(atfResultOK | atfLineEnd, atsResult | atsAnswer));
}

TEST(ATAnswer, WithoutListStillSetsState) {
  Collector col("AT+CGMM", TATFlags::FromByte(0x03), false);
  col.Feed("\r\nTC35\r\nOK\r\n");
  EXPECT_EQ(col.answer.GetState(), atsResult | atsAnswer | atsBoth);
}

TEST(ATAnswer, EndlessLineIsBounded) {
  Collector col("AT+CSQ", TATFlags::FromByte(0x13));
  const std::string junk(1000, 'x');
  std::size_t dropped = 0;
  for (int i = 0; i < 100; ++i) dropped += col.answer.Feed(junk, false);
  EXPECT_GE(dropped, 100u * junk.size() - kMaxATLine);
  // The tail of the overlong line is dropped up to its end; the next line is read as usual.
  col.Feed("yyy\r\n+CSQ: 20,99\r\nOK\r\n");
  EXPECT_EQ(col.Lines(), std::vector<std::string>{"20,99"});
  EXPECT_EQ(col.answer.GetResultLine(), "OK");
}

}  // namespace
}  // namespace smskit
