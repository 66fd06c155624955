#include "smskit/gsm/sms_answers.h"

#include <gtest/gtest.h>

#include <memory>

#include "smskit/connect/errors.h"
#include "smskit/gsm/gsm_equipment.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/exceptions.h"
#include "smskit/platform/string_list.h"

namespace smskit {
namespace {

std::unique_ptr<TStringList> Lines(std::initializer_list<const char*> lines) {
  auto list = std::make_unique<TStringList>();
  for (const char* l : lines) list->Add(l);
  return list;
}

// Goes through GetPDU, so tests using it check decoding against the library's own encoder, unlike
// the fixed kSubmitPDU. UD takes GSM alphabet codes, hence ISOtoSMS here and SMStoISO where the
// result is compared.
std::string DeliverPDU() {
  TSMSDeliver d;
  d.OA = "+15551234567";
  d.SCTS = EncodeDateTime(2003, 3, 5, 14, 7, 9, 0);
  d.UD = ISOtoSMS("hello");
  return d.GetPDU();
}

// An empty service-centre field (00), then a submit without validity to an 11-digit number, with
// ten septets packed into nine octets ("hellohello"). That makes 23 octets, or 22 without the
// service-centre field, as the headers below say.
const std::string kSubmitPDU = "0001000B915155214365F700000AE8329BFD4697D9EC37";

TEST(CMGRAnswer, PDUModeTypeFollowsTheStatus) {
  int status = -1;
  auto sent = Lines({"+CMGR: 3,,22", kSubmitPDU.c_str()});
  // Status 3 is neither 0 nor 1, so CreateSMS is told the message is not a received one. Of a
  // PDU-mode header only the status is read; the length plays no part.
  auto sms = ParseCMGR(nullptr, kSMSFormatPDU, *sent, status);
  EXPECT_EQ(status, 3);
  auto* submit = dynamic_cast<TSMSSubmit*>(sms.get());
  ASSERT_NE(submit, nullptr);
  EXPECT_EQ(submit->DA, "+15551234567");

  const std::string deliver = DeliverPDU();
  auto received = Lines({"+CMGR: 1,,20", deliver.c_str()});
  sms = ParseCMGR(nullptr, kSMSFormatPDU, *received, status);
  EXPECT_EQ(status, 1);
  auto* d = dynamic_cast<TSMSDeliver*>(sms.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->OA, "+15551234567");
  EXPECT_EQ(SMStoISO(d->UD), "hello");
}

TEST(CMGRAnswer, TextModeReceived) {
  int status = -1;
  // Without the AT+CSDH=1 fields: the stamp's comma is inside its quotes.
  auto plain = Lines({"+CMGR: \"REC UNREAD\",\"+15551234567\",,\"03/03/05,14:07:09+04\"", "Hello"});
  // Nothing follows the stamp, so ReadTextDeliverHeader returns false, the length stays 0 and the
  // first body line becomes UD unchanged.
  auto sms = ParseCMGR(nullptr, kSMSFormatText, *plain, status);
  auto* d = dynamic_cast<TSMSDeliver*>(sms.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(d->OA, "+15551234567");
  EXPECT_DOUBLE_EQ(d->SCTS, EncodeDateTime(2003, 3, 5, 14, 7, 9, 0));
  EXPECT_EQ(d->SCTSTimeZone, 4);
  EXPECT_EQ(d->UD, "Hello");

  // With them: first octet, PID, DCS, and a body of <length> characters over two lines.
  auto full = Lines({"+CMGR: \"REC READ\",\"+4917\",,\"24/01/02,03:04:05-08\",145,36,64,0,\"+4900\",145,9",
                            "two", "lines"});
  // The line break counts towards <length>: "two" has 3 characters, fewer than 9, so JoinBody adds
  // LF and "lines" to reach 3 + 1 + 5 = 9.
  sms = ParseCMGR(nullptr, kSMSFormatText, *full, status);
  d = dynamic_cast<TSMSDeliver*>(sms.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(d->PDUType, 36);
  EXPECT_EQ(d->PID, 64);
  EXPECT_EQ(d->SCTSTimeZone, -8);
  EXPECT_EQ(d->UD, "two\nlines");

  // UCS-2 comes as hexadecimal text.
  auto wide = Lines({"+CMGR: \"REC READ\",\"+4917\",,\"24/01/02,03:04:05+00\",145,4,0,8,\"+4900\",145,4",
                            "20AC0068"});
  // DCS 8 makes the body hexadecimal: its four octets get their count in front as TP-UDL before
  // DecodeUD, and read as the UTF-16 units 20AC and 0068.
  sms = ParseCMGR(nullptr, kSMSFormatText, *wide, status);
  ASSERT_NE(sms, nullptr);
  EXPECT_EQ(sms->GetWideUD(), u"\u20ACh");
}

// The form of the <vp> field decides how it is read, not the first octet's format bits: one to
// three characters are a relative value, twenty a stamp. 167 stands for 12 hours plus 24 half
// hours, so 1.0 day.
TEST(CMGRAnswer, TextModeStoredValidity) {
  struct Case {
    const char* header;
    TDateTime vp;
    int zone;
  } cases[] = {
      {"+CMGR: \"STO UNSENT\",\"+4917\",,145,17,0,0,167,\"+4900\",145,2", 1.0, 0},
      {"+CMGR: \"STO SENT\",\"+4917\",,145,25,0,0,\"24/02/29,23:59:58+08\",\"+4900\",145,2",
       EncodeDateTime(2024, 2, 29, 23, 59, 58, 0), 8},
      {"+CMGR: \"STO SENT\",\"+4917\",,145,1,0,0,\"\",\"+4900\",145,2", 0, 0},  // quoted, no stamp
      {"+CMGR: \"STO SENT\",\"+4917\",", 0, 0},                            // no AT+CSDH=1 fields
  };
  for (const Case& c : cases) {
    int status = -1;
    auto answer = Lines({c.header, "hi"});
    auto sms = ParseCMGR(nullptr, kSMSFormatText, *answer, status);
    auto* s = dynamic_cast<TSMSSubmit*>(sms.get());
    ASSERT_NE(s, nullptr) << c.header;
    EXPECT_EQ(s->DA, "+4917") << c.header;
    EXPECT_DOUBLE_EQ(s->VP, c.vp) << c.header;
    EXPECT_EQ(s->VPTimeZone, c.zone) << c.header;
    EXPECT_EQ(s->UD, "hi") << c.header;
  }
}

TEST(CMGRAnswer, AnswersThatHoldNoMessage) {
  const char* headers[] = {
      "OK",                                                       // no header
      "+CMGR: \"REC READ\",6,17,\"+4917\",145,\"24/01/02,03:04:05+00\",\"24/01/02,03:04:06+00\",0",  // a report
      "+CMGR: \"FOO\",\"+4917\",,\"24/01/02,03:04:05+00\"",       // an unknown status
  };
  // The report fails on its second field, an unquoted 6 where a quoted address must stand. FOO
  // passes that check but starts with neither "REC " nor "STO ".
  for (const char* h : headers) {
    int status = -1;
    auto answer = Lines({h, "body"});
    EXPECT_EQ(ParseCMGR(nullptr, kSMSFormatText, *answer, status), nullptr) << h;
  }
  int status = -1;
  auto single = Lines({"+CMGR: 1,,20"});
  EXPECT_EQ(ParseCMGR(nullptr, kSMSFormatPDU, *single, status), nullptr);
  auto badNumber = Lines({"+CMGR: x,,20", kSubmitPDU.c_str()});
  EXPECT_THROW(ParseCMGR(nullptr, kSMSFormatPDU, *badNumber, status), EConvertError);
}

TEST(CMGLAnswer, PDUMode) {
  const std::string deliver = DeliverPDU();
  auto answer = Lines({"+CMGL: 1,0,,20", deliver.c_str(), "+CMGL: 4,3,,22", kSubmitPDU.c_str(),
                       "+CMGL: 7,1,,5", "0004", "+CMGL:9,1,,20", deliver.c_str()});
  TSMSList list = ParseCMGL(nullptr, kSMSFormatPDU, *answer);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].Index, 1);
  EXPECT_EQ(list[0].Status, 0);
  EXPECT_NE(dynamic_cast<TSMSDeliver*>(list[0].SMS.get()), nullptr);
  EXPECT_EQ(list[1].Index, 4);
  EXPECT_EQ(list[1].Status, 3);
  EXPECT_NE(dynamic_cast<TSMSSubmit*>(list[1].SMS.get()), nullptr);
  EXPECT_EQ(list[2].Index, 7);  // an undecodable PDU: the entry stays, without a message, saying why
  EXPECT_EQ(list[2].SMS, nullptr);
  EXPECT_FALSE(list[2].Error.empty());
  EXPECT_EQ(list[3].Index, 9);  // no blank after the colon
  EXPECT_TRUE(list[3].Error.empty());
}

// Each bad entry between two good ones: the good ones are listed, the bad one says why.
TEST(CMGLAnswer, OneBadEntryAmongGoodOnes) {
  const std::string pdu = DeliverPDU();
  const std::string text = "+CMGL: 2,\"REC READ\",\"+4917\",,\"24/01/02,03:04:05+00\"";
  struct Case {
    std::uint8_t Format;
    std::vector<std::string> Bad;
    int Index;
    int Status;
    std::string Error;  // empty: read, without a message
  } cases[] = {
      {kSMSFormatPDU, {"+CMGL: abc,1,,36", pdu}, -1, 0, "bad index 'abc'"},
      {kSMSFormatPDU, {"+CMGL: 99999999999,1,,36", pdu}, -1, 0, "bad index '99999999999'"},
      {kSMSFormatPDU, {"+CMGL: -3,1,,36", pdu}, -1, 0, "bad index '-3'"},
      {kSMSFormatPDU, {"+CMGL: ,1,,36", pdu}, -1, 0, "no index"},
      {kSMSFormatPDU, {"+CMGL: 3"}, 3, 0, "bad status ''"},
      {kSMSFormatPDU, {"+CMGL: 3,1,,36"}, 3, 1, "no message follows the header"},
      {kSMSFormatPDU, {"+CMGL: 3,x,,36", pdu}, 3, 0, "bad status 'x'"},
      {kSMSFormatPDU, {"+CMGL: 3,7,,36", pdu}, 3, 7, ""},  // unknown status: kept, not decoded
      {kSMSFormatText, {"+CMGL: x,\"REC READ\",\"+4917\",", "body"}, -1, 0, "bad index 'x'"},
      {kSMSFormatText, {"+CMGL: 3,\"OTHER\",\"+4917\",", "body"}, 3, -1, "bad status 'OTHER'"},
  };
  for (const Case& c : cases) {
    const std::string good = c.Format == kSMSFormatPDU ? "+CMGL: 1,1,,20" : text;
    const std::string body = c.Format == kSMSFormatPDU ? pdu : "hi";
    TStringList answer;
    answer.Add(good);
    answer.Add(body);
    for (const std::string& l : c.Bad) answer.Add(l);
    answer.Add(good);
    answer.Add(body);
    const std::string title = c.Bad[0];
    TSMSList list = ParseCMGL(nullptr, c.Format, answer);
    ASSERT_EQ(list.size(), 3u) << title;
    for (int i : {0, 2}) {
      EXPECT_TRUE(list[i].Error.empty()) << title;
      EXPECT_EQ(list[i].SMS != nullptr, c.Format == kSMSFormatPDU) << title;
    }
    EXPECT_EQ(list[1].Index, c.Index) << title;
    EXPECT_EQ(list[1].Status, c.Status) << title;
    EXPECT_EQ(list[1].Error, c.Error) << title;
    EXPECT_EQ(list[1].SMS, nullptr) << title;
  }
}

TEST(CMGRAnswer, StatusOutsideTheNamesIsNotDecoded) {
  int status = -1;
  const std::string pdu = DeliverPDU();
  auto answer = Lines({"+CMGR: 7,,20", pdu.c_str()});
  try {
    ParseCMGR(nullptr, kSMSFormatPDU, *answer, status);
    ADD_FAILURE() << "decoded";
  } catch (const EGSMError& e) {
    EXPECT_STREQ(e.what(), "Unknown message status 7: the message is not decoded");
  }
}

TEST(CMGLAnswer, TextMode) {
  auto answer = Lines({"+CMGL: 2,\"REC UNREAD\",\"+4917\",,\"24/01/02,03:04:05+00\"", "hi",
                       "+CMGL: 3,\"REC READ\",6,17,\"+4917\",145,\"24/01/02,03:04:05+00\"",  // a report: no body
                       "+CMGL: 5,\"STO SENT\",\"+4917\",", "+CMGL: 6,\"OTHER\",\"+4917\",", "x",
                       "+CMGL: 8,\"STO UNSENT\",\"+4917\",", "there", "+CMGL: 9,\"REC READ\",\"+4917\","});
  TSMSList list = ParseCMGL(nullptr, kSMSFormatText, *answer);
  ASSERT_EQ(list.size(), 6u);
  const int indexes[] = {2, 3, 5, 6, 8, 9};
  const int statuses[] = {0, 1, 3, -1, 2, 1};
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].Index, indexes[i]);
    EXPECT_EQ(list[i].Status, statuses[i]);
    EXPECT_EQ(list[i].SMS, nullptr);
    EXPECT_EQ(list[i].Error.empty(), indexes[i] != 6);
  }
}

}  // namespace
}  // namespace smskit
