#include "smskit/gsm/unsolicited_parser.h"

#include <gtest/gtest.h>

#include <vector>

#include "smskit/connect/errors.h"
#include "smskit/gsm/cell_broadcast.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

// The parser has no link to a device here, so decoded messages get a null GSM pointer.
TUnsolicitedParser Parser(TGSMEquipment eq, std::uint8_t format = kSMSFormatPDU) {
  TUnsolicitedParser p;
  p.SetEquipment(eq);
  p.SetFormat(format);
  return p;
}

// The storage name is expected with its quotes, as the parser hands it on unchanged. On the model
// that splits MT, index 12 is above 10 and becomes ME slot 2, while 10 itself is still SIM slot
// 10.
TEST(UnsolicitedParser, StoredIndications) {
  struct Case {
    TGSMEquipment eq;
    std::string line;
    std::string storage;
    int index;
  } cases[] = {
      {eqTC35, "+CMTI: \"SM\",5", "\"SM\"", 5},
      {eqTC35, "+CDSI: \"SR\",2", "\"SR\"", 2},
      {eqTC35, "+CBMI: \"BM\",1", "\"BM\"", 1},
      {eqTC35, "+CMTI: \"MT\",12", "\"MT\"", 12},      // only one model splits MT
      {eqNokia6650, "+CMTI: \"MT\",12", "\"ME\"", 2},
      {eqNokia6650, "+CMTI: \"MT\",3", "\"SM\"", 3},
      {eqNokia6650, "+CMTI: \"MT\",10", "\"SM\"", 10},
      {eqNokia6650, "+CMTI: \"ME\",12", "\"ME\"", 12},
      {eqT260, "+CDS: \"ME\",4", "\"ME\"", 4},          // this model announces stored reports so
  };
  for (const Case& c : cases) {
    TUnsolicitedParser p = Parser(c.eq);
    // The T260 "+CDS:" case depends on the order of the rules: the one limited to that model
    // stands before the general one, which would take the line for a delivered report.
    TUnsolicitedEvent e = p.Feed(c.line);
    EXPECT_EQ(e.Kind, ukStored) << c.line;
    EXPECT_EQ(e.Storage, c.storage) << c.line;
    EXPECT_EQ(e.Index, c.index) << c.line;
    EXPECT_EQ(e.Message, nullptr);
  }
}

TEST(UnsolicitedParser, RegistrationChanges) {
  struct Case {
    TGSMEquipment eq;
    std::vector<std::string> lines;
    std::vector<int> reported;
  } cases[] = {
      {eqTC35, {"+CREG: 1", "+CREG: 1", "+CREG: 0,5", "+CREG: (0-2)", "+CREG: 2,1,\"00C3\",\"1A2B\"", "+CREG: 1,\"00C3\",\"1A2B\""},
       {1, 5, 1}},
      {eqT260, {"+CSQ: 99", "+CSQ: 15", "+CSQ: 17,99", "+CSQ: 99,99"}, {1, 0}},
  };
  for (const Case& c : cases) {
    TUnsolicitedParser p = Parser(c.eq);
    std::vector<int> reported;
    for (const std::string& line : c.lines) {
      TUnsolicitedEvent e = p.Feed(line);
      if (e.Kind == ukRegistration) reported.push_back(e.Status);
      else EXPECT_EQ(e.Kind, ukNone) << line;
    }
    // The status starts at 0: the first +CSQ: 99 changes nothing.
    EXPECT_EQ(reported, c.reported) << GSMEquipmentShortName[c.eq];
  }
  // On other models +CSQ is just a line, and so is a test answer on the T260.
  EXPECT_EQ(Parser(eqTC35).Feed("+CSQ: 15").Kind, ukLine);
  const TUnsolicitedEvent test = Parser(eqT260).Feed("+CSQ: (0-31),(99)");
  EXPECT_EQ(test.Kind, ukLine);
  EXPECT_EQ(test.Line, "+CSQ: (0-31),(99)");
}

TEST(UnsolicitedParser, OtherLinesAndModelSpecificOnes) {
  struct Case {
    TGSMEquipment eq;
    std::string line;
    TUnsolicitedKind kind;
  } cases[] = {
      {eqTC35, "+CUSD: 0,\"Balance 5.00\",15", ukLine},
      {eqTC35, "RING", ukLine},
      {eqTC35, "AT+CMGL=4", ukLine},
      {eqM35, "+WIND: 4", ukLine},
      {eqWaveCom, "+WIND: 4", ukStartUp},
      {eqFasttrack, "+WIND: 4", ukStartUp},
      {eqWaveCom, "+WIND: 1", ukNone},
      {eqWaveCom, "+WIND: 7", ukNone},
  };
  for (const Case& c : cases) {
    TUnsolicitedParser p = Parser(c.eq);
    // On eqM35 the +WIND prefix matches but the model does not, so the line falls through to
    // ukLine. On the two models of the rule the line is consumed, and only the value 4 yields an
    // event.
    TUnsolicitedEvent e = p.Feed(c.line);
    EXPECT_EQ(e.Kind, c.kind) << GSMEquipmentShortName[c.eq] << " " << c.line;
    if (c.kind == ukLine) {
      EXPECT_EQ(e.Line, c.line);
    }
  }
}

TEST(UnsolicitedParser, DeliveredMessagePDUMode) {
  TSMSDeliver sent;
  sent.OA = "+15551234567";
  sent.UD = ISOtoSMS("hello");
  TUnsolicitedParser p = Parser(eqTC35);
  // In PDU mode the parser does not read the 23. The expected length is kPDUBodyLength whatever
  // the header says.
  EXPECT_EQ(p.Feed("+CMT: ,23").Kind, ukNone);
  EXPECT_TRUE(p.HasPendingBody());
  EXPECT_EQ(p.GetExpectedBodyLength(), kPDUBodyLength);
  TUnsolicitedEvent e = p.Feed(sent.GetPDU());
  ASSERT_EQ(e.Kind, ukDelivered);
  EXPECT_TRUE(e.Acknowledge);
  auto* d = dynamic_cast<TSMSDeliver*>(e.Message.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->OA, "+15551234567");
  EXPECT_EQ(SMStoISO(d->UD), "hello");
  EXPECT_FALSE(p.HasPendingBody());

  // A body that does not decode leaves nothing pending; the next line is read afresh.
  p.Feed("+CMT: ,23");
  // The parser gives up its pending message before it decodes the body, so the exception cannot
  // leave it waiting for another one.
  EXPECT_THROW(p.Feed("00"), EGSMError);
  EXPECT_EQ(p.Feed("+CMTI: \"SM\",1").Kind, ukStored);
}

TEST(UnsolicitedParser, DeliveredMessageTextMode) {
  TUnsolicitedParser p = Parser(eqTC35, kSMSFormatText);
  // This header ends after the time stamp and carries no length, so the expected length is 0 and
  // the whole next line is the text.
  EXPECT_EQ(p.Feed("+CMT: \"+15551234567\",,\"03/03/05,14:07:09+04\"").Kind, ukNone);
  EXPECT_EQ(p.GetExpectedBodyLength(), 0);
  TUnsolicitedEvent e = p.Feed("Hello");
  ASSERT_EQ(e.Kind, ukDelivered);
  EXPECT_TRUE(e.Acknowledge);
  auto* d = dynamic_cast<TSMSDeliver*>(e.Message.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->OA, "+15551234567");
  EXPECT_DOUBLE_EQ(d->SCTS, EncodeDateTime(2003, 3, 5, 14, 7, 9, 0));
  // The zone is kept apart from the time: SCTS holds 14:07:09 as written, not shifted by the +04.
  EXPECT_EQ(d->SCTSTimeZone, 4);
  EXPECT_EQ(d->UD, "Hello");

  // With the AT+CSDH=1 fields: the body length, in hexadecimal digits for UCS-2.
  p.Feed("+CMT: \"+4917\",,\"24/01/02,03:04:05+00\",145,4,0,8,\"+4900\",145,4");
  // The header's last field, 4, counts octets. With data coding 8 the body is hexadecimal, two
  // digits per octet, so 8 characters are expected: 20AC and 0068.
  EXPECT_EQ(p.GetExpectedBodyLength(), 8);
  e = p.Feed("20AC0068");
  ASSERT_NE(e.Message, nullptr);
  EXPECT_EQ(static_cast<TSMSDeliver&>(*e.Message).GetWideUD(), u"\u20ACh");
  p.Feed("+CMT: \"+4917\",,\"24/01/02,03:04:05+00\",145,4,0,0,\"+4900\",145,5");
  // With data coding 0 the body is plain text, so the length 5 is used without doubling.
  EXPECT_EQ(p.GetExpectedBodyLength(), 5);

  // A new header replaces a half-read message.
  p.Feed("+CMT: \"+4917\",,\"24/01/02,03:04:05+00\"");
  p.Feed("+CMT: \"+4918\",,\"24/01/02,03:04:05+00\"");
  e = p.Feed("x");
  EXPECT_EQ(static_cast<TSMSDeliver&>(*e.Message).OA, "+4918");
}

TEST(UnsolicitedParser, StatusReports) {
  TUnsolicitedParser text = Parser(eqTC35, kSMSFormatText);
  // A text-mode report has no body line, so this one call already delivers it. The address type
  // 145 is skipped.
  TUnsolicitedEvent e = text.Feed("+CDS: 6,17,\"+4917\",145,\"24/01/02,03:04:05+04\",\"24/01/02,03:04:09+04\",0");
  ASSERT_EQ(e.Kind, ukDelivered);
  EXPECT_TRUE(e.Acknowledge);
  auto* r = dynamic_cast<TSMSStatusReport*>(e.Message.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->PDUType, 6);
  EXPECT_EQ(r->MR, 17);
  EXPECT_EQ(r->RA, "+4917");
  EXPECT_DOUBLE_EQ(r->DT, EncodeDateTime(2024, 1, 2, 3, 4, 9, 0));
  EXPECT_EQ(r->DTTimeZone, 4);

  TSMSStatusReport sent;
  sent.MR = 42;
  sent.RA = "+4917";
  TUnsolicitedParser pdu = Parser(eqTC35);
  // The header alone decides that the body will be decoded as a TSMSStatusReport. Its number is
  // not read.
  EXPECT_EQ(pdu.Feed("+CDS: 25").Kind, ukNone);
  e = pdu.Feed(sent.GetPDU());
  ASSERT_EQ(e.Kind, ukDelivered);
  EXPECT_TRUE(e.Acknowledge);
  EXPECT_EQ(dynamic_cast<TSMSStatusReport&>(*e.Message).MR, 42);
}

TEST(UnsolicitedParser, CellBroadcastPages) {
  TUnsolicitedParser text = Parser(eqTC35, kSMSFormatText);
  // 16434 is 0x4032, which the parser splits into the serial number bytes 0x40 and 0x32.
  text.Feed("+CBM: 16434,50,1,2,3");  // 16434 = scope 1, code 3, update 2
  TUnsolicitedEvent e = text.Feed("Storm warning");
  ASSERT_EQ(e.Kind, ukDelivered);
  // Pages are delivered without a request for AT+CNMA, unlike messages and status reports.
  EXPECT_FALSE(e.Acknowledge);
  auto* page = dynamic_cast<TCellBroadcast*>(e.Message.get());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetGeographicalScope(), 1);
  EXPECT_EQ(page->GetMessageCode(), 3);
  EXPECT_EQ(page->GetUpdateNumber(), 2);
  EXPECT_EQ(page->MessageIdentifier, 50);
  EXPECT_EQ(page->DCS, 1);
  EXPECT_EQ(page->GetPageNumber(), 2);
  EXPECT_EQ(page->GetPageCount(), 3);
  EXPECT_EQ(page->UD, "Storm warning");

  TUnsolicitedParser pdu = Parser(eqTC35);
  pdu.Feed("+CBM: 88");
  EXPECT_EQ(pdu.GetExpectedBodyLength(), kPDUBodyLength);
  // The old event owns `page`. GetPDU runs before the assignment replaces that event, and `page`
  // must not be used after this line.
  e = pdu.Feed(page->GetPDU());
  auto* back = dynamic_cast<TCellBroadcast*>(e.Message.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->MessageIdentifier, 50);
  EXPECT_EQ(SMStoISO(back->UD), "Storm warning");
}

TEST(UnsolicitedParser, MalformedNumbersRaise) {
  const char* lines[] = {"+CMTI: \"SM\",x", "+CREG: y", "+CBM: a,b,c,d,e"};
  for (const char* line : lines) {
    // Text format matters for the +CBM line: in PDU mode its fields are not read and nothing would
    // be raised.
    TUnsolicitedParser p = Parser(eqTC35, kSMSFormatText);
    EXPECT_THROW(p.Feed(line), EConvertError) << line;
    // The +CBM handler reads its numbers before it stores the page as pending, so a failed
    // conversion leaves no body awaited.
    EXPECT_FALSE(p.HasPendingBody());
  }
}

}  // namespace
}  // namespace smskit
