#include "smskit/gsm/sms_commands.h"

#include <gtest/gtest.h>

#include "smskit/connect/errors.h"
#include "smskit/platform/string_list.h"
#include "testing/test_gsm_link.h"

namespace smskit {
namespace {

using namespace std::string_literals;

using test::HelloSubmit;
using test::TFakeGSMLink;

// The 44 digits of the TPDU are 22 octets, which is the length on both kinds of model. The 165 and
// 164 are fixed numbers from the equipment table and do not follow the PDU's size.
TEST(SMSCommands, PDUSendLengthPerModel) {
  // With the service-centre field (the empty one) on models that take it, without it on the others.
  const std::string tpdu = "01000B915155214365F700000AE8329BFD4697D9EC37";
  struct Case {
    TGSMEquipment eq;
    std::string command;
  } cases[] = {
      {eqTC35, "AT+CMGS=22>00" + tpdu},
      {eqM20, "AT+CMGS=22>00" + tpdu},
      {eqA1, "AT+CMGS=165>00" + tpdu},
      {eqWaveCom, "AT+CMGS=22>" + tpdu},
      {eqM1, "AT+CMGS=164>" + tpdu},
      {eqNokia9110, "AT+CMGS=164>" + tpdu},
  };
  for (const Case& c : cases) {
    // GetPDU learns from the link whether to put the 00 in front, and PDUSubmitCommand passes the
    // PDU on unchanged. The link is declared before the message that points to it, so it outlives
    // that message.
    TFakeGSMLink link(GSMEquipmentInfo(c.eq).SCAinPDU);
    TSMSSubmit sms = HelloSubmit();
    sms.GSM = &link;
    EXPECT_EQ(PDUSubmitCommand(c.eq, sms.GetPDU()), c.command) << GSMEquipmentShortName[c.eq];
  }
}

// The validity follows the format bits, not VP: with 0x01 a VP of 1.0 is left out. With relative
// format, 1.0 day becomes 167 and 7.0 days 173 (166 + 7). The zone set below shows up only in the
// absolute stamp.
TEST(SMSCommands, TextSendParameters) {
  struct Case {
    TGSMEquipment eq;
    std::uint8_t pduType;
    TDateTime vp;
    std::uint8_t pid, dcs;
    std::string csmp;
  } cases[] = {
      {eqM20, 0x11, 1.0, 0, 0, "AT+CSMP=17,167,0,0"},
      {eqM20, 0x01, 1.0, 0, 0, "AT+CSMP=17,,0,0"},  // no validity: relative format, empty value
      {eqTC35, 0x01, 0, 0, 0, "AT+CSMP=17,,0,0"},
      {eqNokia6210, 0x01, 0, 0, 0, "AT+CSMP=1,,0,0"},
      {eqNokia6210, 0x31, 7.0, 0x40, 0xF1, "AT+CSMP=49,173,64,241"},
      {eqM35, 0x19, EncodeDateTime(2024, 2, 29, 23, 59, 58, 0), 0, 0, "AT+CSMP=25,\"24/02/29,23:59:58-08\",0,0"},
  };
  for (const Case& c : cases) {
    TSMSSubmit sms = HelloSubmit();
    sms.PDUType = c.pduType;
    sms.VP = c.vp;
    sms.VPTimeZone = -8;
    sms.PID = c.pid;
    sms.DCS = c.dcs;
    const TTextSubmit t = BuildTextSubmit(c.eq, sms);
    EXPECT_EQ(t.CSMP, c.csmp) << GSMEquipmentShortName[c.eq] << " " << int(c.pduType);
  }
}

TEST(SMSCommands, TextSendBody) {
  TSMSSubmit sms = HelloSubmit();
  sms.UD = "say \"hi\" -> there";  // quotes and > inside the body change nothing
  EXPECT_EQ(BuildTextSubmit(eqM20, sms).CMGS, "AT+CMGS=\"+15551234567\">say \"hi\" -> there");

  sms.DCS = 0x08;  // UCS-2 goes as hexadecimal text
  sms.SetWideUD(u"\u20ACh");
  EXPECT_EQ(BuildTextSubmit(eqM20, sms).CMGS, "AT+CMGS=\"+15551234567\">20AC0068");

  sms.DCS = 0;  // so does a text behind a user data header
  sms.SetPDUTypeBit(kBitUDHI, true);
  // The s suffix keeps the NUL in the header, which a plain literal would end at. The six header
  // octets take 48 bits, so one fill bit brings the text to the septet boundary at 49: "h" (0x68)
  // shifted by one is D0, and "i" starts the next octet as 69.
  sms.UD = "\x05\x00\x03\x01\x02\x01"s + "hi";
  EXPECT_EQ(BuildTextSubmit(eqM20, sms).CMGS, "AT+CMGS=\"+15551234567\">050003010201D069");
}

// Each case has one bad field and one harmless one, so the exception can come only from the check
// on that field. In the address a quote would close the argument early, and ">" is the mark that
// separates head from body.
TEST(SMSCommands, TextSendRefusesWhatWouldChangeTheCommand) {
  struct Case {
    std::string da, text;
  } cases[] = {
      {"+1555\"", "hi"}, {"+1555>0", "hi"}, {"+1555\r", "hi"}, {"+1555\x1b", "hi"},
      {"+1555", "two\rlines"}, {"+1555", "two\nlines"}, {"+1555", "sent\x1a early"},
      {"+1555", "cancel\x1b"}, {"+1555", "back\bspace"}, {"+1555", "\x7f"}, {"+1555", "at\x00"s},
  };
  for (const Case& c : cases) {
    TSMSSubmit sms;
    sms.DA = c.da;
    sms.UD = c.text;
    EXPECT_THROW(BuildTextSubmit(eqM20, sms), EGSMError) << c.da << " / " << c.text;
  }
}

// The two -1 cases that gain a status are models with ListNeedsStatus set, where the filter
// becomes 0: a number in PDU mode, a name in text mode.
TEST(SMSCommands, ListCommand) {
  struct Case {
    TGSMEquipment eq;
    std::uint8_t format;
    int filter;
    std::string command;
  } cases[] = {
      {eqTC35, kSMSFormatText, 4, "AT+CMGL=\"ALL\""},
      {eqTC35, kSMSFormatText, 0, "AT+CMGL=\"REC UNREAD\""},
      {eqTC35, kSMSFormatPDU, 4, "AT+CMGL=4"},
      {eqTC35, kSMSFormatPDU, -1, "AT+CMGL"},
      {eqGM12, kSMSFormatPDU, -1, "AT+CMGL=0"},
      {eqFasttrack, kSMSFormatText, -1, "AT+CMGL=\"REC UNREAD\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CMGLCommand(c.eq, c.format, c.filter), c.command) << GSMEquipmentShortName[c.eq] << " " << c.filter;
  // StatS has five names, 0 to 4, so 5 is the first filter that text mode refuses.
  EXPECT_THROW(CMGLCommand(eqTC35, kSMSFormatText, 5), EGSMError);
}

TEST(SMSCommands, IdentificationAnswerLine) {
  TStringList four;
  four.SetText("V 5.0\n01-01-04\nRM-1\n(c) Nokia");
  TStringList three;
  three.SetText("V 5.0\n01-01-04\nRM-1");
  // RevisionLine is 3 for this model, so the fourth line is taken, but only for index 3 and only
  // when it exists. The calls after this one each take away one of those conditions and get the
  // first line.
  EXPECT_EQ(MEIdAnswer(eqNokia6650, 3, four), "(c) Nokia");
  EXPECT_EQ(MEIdAnswer(eqNokia6650, 3, three), "V 5.0");
  EXPECT_EQ(MEIdAnswer(eqNokia6650, 2, four), "V 5.0");
  EXPECT_EQ(MEIdAnswer(eqTC35, 3, four), "V 5.0");
  EXPECT_EQ(MEIdAnswer(eqTC35, 1, TStringList()), "");
  TStringList prefixed;
  prefixed.Add("+CGMI: WAVECOM MODEM");
  // The name before the text is stripped whatever the model, since MEIdAnswer looks at the line
  // itself and not at a quirk.
  EXPECT_EQ(MEIdAnswer(eqWaveCom, 1, prefixed), "WAVECOM MODEM");
  EXPECT_EQ(StatusIndex("STO SENT"), 3);
  EXPECT_EQ(StatusIndex("sto sent"), -1);
}

}  // namespace
}  // namespace smskit
