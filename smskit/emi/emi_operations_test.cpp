/*
 * Tests the conversion of addresses, times, submitted messages and received items against literal
 * field texts, and the lookup of error and reason texts. Field lists are mostly joined with
 * ArrayToData before they are compared, so a value in the wrong position shows up as a misplaced
 * separator.
 */
#include "smskit/emi/emi_operations.h"

#include <gtest/gtest.h>

#include <string>

#include "smskit/connect/errors.h"
#include "smskit/emi/emi_datagram.h"
#include "smskit/emi/emi_error.h"
#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

TEST(EMIOperations, AddressesBothWays) {
  EXPECT_EQ(PhnToAdr("+441234567890", "00"), "00441234567890");
  EXPECT_EQ(PhnToAdr("+441234567890", ""), "441234567890");
  EXPECT_EQ(PhnToAdr("#1234", "00"), "1234");
  EXPECT_EQ(PhnToAdr("", "00"), "");
  // The cases lie on both sides of the length limits: 12 digits gain a "+", 4 digits a "#", and 7
  // digits stay. "0123456" stays because of its leading 0.
  const struct {
    const char* address;
    const char* phone;
  } cases[] = {{"00441234567890", "+441234567890"}, {"441234567890", "+441234567890"}, {"1234", "#1234"},
               {"0123456", "0123456"},              {"1234567", "1234567"},             {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(AdrToPhn(c.address), c.phone) << c.address;
}

TEST(EMIOperations, ValidityAndTimeStamps) {
  // The 44 seconds are lost, because the format ends with the minutes.
  EXPECT_EQ(DTToVP(EncodeDateTime(2004, 3, 5, 7, 9, 44, 0)), "0503040709");
  EXPECT_DOUBLE_EQ(VPToDT("101203142311"), EncodeDateTime(2003, 12, 10, 14, 23, 11, 0));
  EXPECT_DOUBLE_EQ(VPToDT("1012031423"), EncodeDateTime(2003, 12, 10, 14, 23, 0, 0));
  EXPECT_DOUBLE_EQ(VPToDT(""), 0);
  EXPECT_DOUBLE_EQ(VPToDT("991203142311"), EncodeTime(14, 23, 11, 0));  // no 99th day: the date part is 0
  // The hour is not numeric, so the time reads as 0 while the date survives.
  EXPECT_DOUBLE_EQ(VPToDT("101203xx"), EncodeDate(2003, 12, 10));
}

TEST(EMIOperations, SubmitFieldsOfTextAndBinary) {
  TEMISubmitMessage text;
  text.Msg = "Hi";
  auto f = SubmitFields(text, "0612345", "0698765", 0);
  ASSERT_EQ(f.size(), 33u);
  // With no validity and no message class those fields are empty, while the notification fields
  // and RPID are written as zeros. "4869" is "Hi" in hexadecimal.
  EXPECT_EQ(ArrayToData(f), "0612345/0698765//0//0////////0000/////3//4869////////////");

  TEMISubmitMessage binary;
  binary.Msg = std::string("\x01\x02\xFF", 3);
  binary.Binary = true;
  binary.MessageClass = 1;
  binary.ReplyPath = 1;
  binary.NotificationType = 3;
  binary.ReplacePID = 65;
  binary.Validity = 1;  // one day
  f = SubmitFields(binary, "1", "2", EncodeDateTime(2004, 3, 5, 7, 9, 0, 0));
  EXPECT_EQ(f[efNRq], "1");
  EXPECT_EQ(f[efNT], "3");
  // One day after 5 March 2004, 07:09.
  EXPECT_EQ(f[efVP], "0603040709");
  EXPECT_EQ(f[efRPID], "0065");
  EXPECT_EQ(f[efMT], "4");
  // Three bytes of eight bits each.
  EXPECT_EQ(f[efNB], "24");
  EXPECT_EQ(f[efMsg], "0102FF");
  EXPECT_EQ(f[efMCLs], "1");
  EXPECT_EQ(f[efRPI], "1");

  // "7077" is "pw" in hexadecimal. The session has 12 fields, so 11 separators appear although
  // most of the later fields are empty.
  EXPECT_EQ(ArrayToData(SessionFields("user", "pw")), "user/6/5/1/7077//0100/////");
  // One asterisk replaces each hexadecimal digit, and the empty second password field stays empty.
  EXPECT_EQ(MaskSessionData("user/6/5/1/7077//0100/////"), "user/6/5/1/****//0100/////");
}

TEST(EMIOperations, CallerTextThatWouldEndAFieldIsRefused) {
  // One value for each forbidden character: the field separator, STX and ETX.
  for (const std::string& bad : {std::string("12/34"), std::string("12\x02"), std::string("\x03")}) {
    TEMISubmitMessage m;
    try {
      SubmitFields(m, bad, "1", 0);
      // Reached only when no exception was raised, so a missing refusal fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const EEMIError& e) {
      EXPECT_EQ(e.ErrorCode, -1);
      EXPECT_STREQ(e.what(), "The AdC field must not contain \"/\", STX or ETX");
    }
  }
  EXPECT_THROW(SessionFields("a/b", "x"), EEMIError);
}

TEST(EMIOperations, DeliveredMessageAndNotificationItems) {
  // Operation 52: AdC, OAdC, ..., SCTS (14), MT 3 (18), Msg (20), MCLs (24), RPI (25).
  const std::string deliver = "0612345/00441234567890/////////////101203142311////3//48656C6C6F////1/2//////";
  // Item fields come from fixed positions, so the runs of "/" in the literal matter: removing one
  // would shift all fields after it.
  auto sm = GetDeliverySMItem(deliver);
  EXPECT_EQ(sm->AdC, "0612345");
  EXPECT_EQ(sm->OAdC, "+441234567890");
  EXPECT_EQ(sm->Msg, "Hello");
  EXPECT_FALSE(sm->Binary);
  EXPECT_DOUBLE_EQ(sm->SCTS, EncodeDateTime(2003, 12, 10, 14, 23, 11, 0));
  EXPECT_EQ(sm->MCLs, 1);
  EXPECT_EQ(sm->RPI, 2);
  EXPECT_EQ(DeliveredText(*sm), "Hello");

  // Operation 53: Dst 2 (15), Rsn 107 (16), DSCTS (17).
  const std::string notify = "0612345/0698765/////////////101203142311/2/107/111203000000//////////////////";
  auto nt = GetDeliveryNotificationItem(notify);
  EXPECT_EQ(nt->Dst, 2);
  EXPECT_EQ(nt->Rsn, 107);
  // The time digits are all zero, so the stamp equals the bare date.
  EXPECT_DOUBLE_EQ(nt->DSCTS, EncodeDate(2003, 12, 11));
  EXPECT_EQ(GetReasonString(nt->Rsn), "107-Absent subscriber");

  // Empty numeric fields read as 0, so the "x" is the only thing here that can raise the error.
  std::vector<std::string> bad(33);
  bad[efDst] = "x";
  EXPECT_THROW(GetDeliveryNotificationItem(ArrayToData(bad)), EConvertError);
}

TEST(EMIOperations, TextsOutsideTheAlphabetGoAsUCS2) {
  TEMISubmitMessage m;
  TextSubmit("Prix: 5 € @ café", m);
  EXPECT_FALSE(m.Binary);
  // The euro sign and the accented letter each take a single byte, so the text does not need
  // UCS-2.
  EXPECT_EQ(m.Msg, "Prix: 5 \x80 @ caf\xE9");
  EXPECT_EQ(m.XSer, "");

  TEMISubmitMessage u;
  TextSubmit("Привет ✓", u);
  EXPECT_TRUE(u.Binary);
  EXPECT_EQ(u.XSer, "020108");
  // Eight characters of two bytes each.
  EXPECT_EQ(u.Msg.size(), 16u);
  EXPECT_EQ(XSerDataCoding(u.XSer), 8);
  EXPECT_EQ(XSerDataCoding("0C0101020108"), 8);  // after another service
  EXPECT_EQ(XSerDataCoding(""), -1);
  EXPECT_EQ(XSerDataCoding("0205"), -1);  // cut short

  TRetrieveDeliverySMItem item;
  item.Binary = true;
  item.Msg = u.Msg;
  item.XSer = u.XSer;
  EXPECT_EQ(DeliveredText(item), "Привет ✓");
  // Without a data coding the same bytes can no longer be recognised as UCS-2. "041F" is the first
  // Cyrillic letter, high byte first.
  item.XSer = "";
  EXPECT_EQ(DeliveredText(item).substr(0, 4), "041F");  // other binary data shows as hexadecimal
}

TEST(EMIErrorTexts, ErrorAndReasonCodes) {
  EXPECT_EQ(GetErrorString(2), "02-Syntax error");
  EXPECT_EQ(GetErrorString("02"), "02-Syntax error");
  EXPECT_EQ(GetErrorString(38), "38-Message forwarded");
  // Within the range of error codes, but no text is registered for it.
  EXPECT_EQ(GetErrorString(28), "Unknown EMI error 28");
  EXPECT_EQ(GetErrorString(-1), "Unknown EMI error -1");
  // Added to the error base 8000 this would be 8107, the number where reason code 7 belongs, so
  // the range check has to come before the lookup.
  EXPECT_EQ(GetErrorString(107), "Unknown EMI error 107");  // not a reason text
  EXPECT_EQ(GetReasonString("107"), "107-Absent subscriber");
  EXPECT_EQ(GetReasonString(0), "000-Unknown subscriber");
  EXPECT_EQ(GetReasonString(208), "208-Invalid message type indicator");
  EXPECT_EQ(GetReasonString(11), "Unknown EMI error 11");
  // The string overload converts the code first, so text that is not a number raises instead of
  // giving the unknown-error message.
  EXPECT_THROW(GetReasonString("x"), EConvertError);
}

}  // namespace
}  // namespace smskit
