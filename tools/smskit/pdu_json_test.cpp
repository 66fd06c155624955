/*
 * Tests the JSON conversion at two levels: directly on the functions, and through the built tool
 * with its output and exit status. The direct tests rest mostly on round trips, where a PDU
 * decoded to JSON must encode to the same digits again. The tool tests also compare commands with
 * each other, so that encode, split and join agree on the same text.
 */
#include "tools/smskit/pdu_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smskit/connect/errors.h"
#include "smskit/gsm/tpdu_types.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

// Digits are stored in swapped pairs, so the stamp 30 30 50 41 70 90 40 reads 03-03-05 14:07:09
// with zone 04, four quarter hours. The first message octet, 04, has no header bit, hence no UDH
// key.
TEST(PduJson, DeliveredMessageFields) {
  auto sms = TSMS2::CreateSMS(nullptr, "07915155001032F4040B915155214365F70000303050417090400AE8329BFD4697D9EC37", sdFromNetwork);
  ASSERT_TRUE(sms);
  Json j = SMSToJson(*sms);
  EXPECT_EQ(j["class"], "TSMSDeliver");
  EXPECT_EQ(j["SCA"], "+15550001234");
  EXPECT_EQ(j["OA"], "+15551234567");
  EXPECT_EQ(j["SCTS"], "2003-03-05T14:07:09");
  EXPECT_EQ(j["SCTSTimeZone"], 4);
  EXPECT_EQ(j["text"], "hellohello");
  EXPECT_FALSE(j.contains("UDH"));
}

// Every type and coding, with and without a header: the JSON of a decoded PDU encodes back to it.
TEST(PduJson, DecodedJsonEncodesToTheSamePdu) {
  struct Case {
    const char* pdu;
    // The direction has to be given with each PDU, because the same type bits stand for different
    // messages on the way to and from the centre.
    bool fromCentre;
  } cases[] = {
      {"07915155001032F4040B915155214365F70000303050417090400AE8329BFD4697D9EC37", true},  // deliver, 7-bit
      {"0011000B915155214365F70000A70AE8329BFD4697D9EC37", false},                           // submit, relative VP
      {"0019000B915155214365F700003030504170904005C8329BFD06", false},                        // submit, absolute VP
      {"0001000B915155214365F70008060041002000AC", false},                                    // submit, UCS-2
      {"0041000B915155214365F700040C0605040B8423F0DEADBEEF01", false},                          // submit, 8-bit, port header
      {"0006420B915155214365F7303050417090403030504170914000", true},                          // status report
      {"0002000000000B915155214365F705C8329BFD06", false},                                   // command, 7-bit data
      {"0000070004054142434445", false},                                                    // deliver report, all present
      {"00010730305041709040000403616263", true},                                           // submit report
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pdu);
    auto sms = TSMS2::CreateSMS(nullptr, c.pdu, c.fromCentre ? sdFromNetwork : sdToNetwork);
    ASSERT_TRUE(sms);
    Json j = SMSToJson(*sms);
    // Goes through the printed form and a fresh parse, so the test covers what a user would really
    // pipe from one command to another.
    auto back = SMSFromJson(Json::parse(j.dump()));
    // Only the first case has a centre of its own, which the codec alone would write as 00;
    // PDUWithSCA puts it back.
    EXPECT_EQ(PDUWithSCA(*back, true), c.pdu);
  }
}

TEST(PduJson, ConcatenatedSevenBitPartShowsHeaderAndText) {
  TSMSDeliver part;
  part.OA = "+15551234567";
  part.SetPDUTypeBit(kBitUDHI, true);
  // The explicit length 6 is needed because the header contains a zero octet, at which a plain C
  // string would end.
  part.UD = std::string("\x05\x00\x03\x2A\x02\x01", 6) + TextToUserData("first part", 0);
  auto sms = TSMS2::CreateSMS(nullptr, part.GetPDU(), sdFromNetwork);
  ASSERT_TRUE(sms);
  Json j = SMSToJson(*sms);
  EXPECT_EQ(j["UDH"], "0500032A0201");
  EXPECT_EQ(j["text"], "first part");
}

TEST(PduJson, TextStandsForUserData) {
  Json j = Json::parse(R"({"class":"TSMSSubmit","DA":"+15551234567","text":"hellohello"})");
  // Fields not named in the JSON keep the defaults of the class: PDUType 01, reference 00, and DCS
  // 00, which selects the 7-bit coding.
  EXPECT_EQ(SMSFromJson(j)->GetPDU(), "0001000B915155214365F700000AE8329BFD4697D9EC37");
  Json ucs2 = Json::parse("{\"class\":\"TSMSSubmit\",\"DA\":\"1\",\"DCS\":8,\"text\":\"\xF0\x9F\x98\x80\"}");
  EXPECT_EQ(SMSFromJson(ucs2)->UD, std::string("\xD8\x3D\xDE\x00", 4));  // one emoji, a surrogate pair
}

// One case for each kind of refusal: not an object, no class, an unknown class, a number out of
// range, a date that cannot be read, and a character outside the coding.
TEST(PduJson, BadObjectsAreRefusedWithAClearError) {
  const char* bad[] = {
      R"([1,2])",
      R"({"DA":"1"})",
      R"({"class":"TSMSBogus"})",
      R"({"class":"TSMSSubmit","PID":300})",
      R"({"class":"TSMSDeliver","SCTS":"yesterday"})",
      "{\"class\":\"TSMSSubmit\",\"text\":\"\xE2\x98\x83\"}",  // 7-bit cannot carry a snowman
  };
  for (const char* text : bad) EXPECT_THROW(SMSFromJson(Json::parse(text)), EGSMError) << text;
  // An unknown class names the known ones, so that a user need not guess.
  try {
    SMSFromJson(Json::parse(R"({"class":"SMS-SUBMIT"})"));
    FAIL() << "no error";
  } catch (const EGSMError& e) {
    EXPECT_NE(std::string(e.what()).find("(TSMSSubmit, TSMSDeliver, "), std::string::npos) << e.what();
  }
}

TEST(PduJson, CellBroadcastRoundTrip) {
  Json j = Json::parse(R"({"class":"TCellBroadcast","GeographicalScope":1,"MessageCode":18,"UpdateNumber":3,
                           "MessageIdentifier":50,"DCS":0,"PageNumber":1,"PageCount":1,"text":"Hello"})");
  std::string pdu = CellBroadcastFromJson(j).GetPDU();
  // 4123 is scope 1, code 18 and update 3; 0032 is identifier 50; 00 is the DCS and 11 is page 1
  // of 1. The packed text begins after that.
  EXPECT_EQ(pdu.substr(0, 28), "412300320011C8329BFD6E341A8D");
  TCellBroadcast back;
  back.SetPDU(pdu);
  Json decoded = CellBroadcastToJson(back);
  // A page has a fixed length, so the encoder fills it up after the five letters; the filling must
  // not show in the text.
  EXPECT_EQ(decoded["text"], "Hello");
  EXPECT_EQ(CellBroadcastFromJson(decoded).GetPDU(), pdu);
}

// The tool as a user runs it: output on standard output, errors on standard error, exit statuses.
using test::RunTool;
using test::TToolRun;
using test::WithErrors;

// Status 1 means the input was understood as a command but its data was refused; status 2 means
// the command line itself was wrong. Cases with an empty output piece check the status only, as an
// empty string is found in any output.
TEST(PduTool, ExitStatuses) {
  struct Case {
    const char* args;
    int status;
    const char* output;  // a piece of standard output, or ""
  } cases[] = {
      {"pdu decode --json 07915155001032F4040B915155214365F70000303050417090400AE8329BFD4697D9EC37", 0,
       "\"text\":\"hellohello\""},
      {"pdu encode --to +15551234567 --text hellohello", 0, "0001000B915155214365F700000AE8329BFD4697D9EC37"},
      {"pdu decode ZZ", 1, ""},
      {"pdu decode 0791515500", 1, ""},
      {"pdu decode --direction sideways 00", 2, ""},
      {"pdu", 2, ""},
      {"pdu encode --to 123", 2, ""},
      {"cb decode 41", 1, ""},
  };
  for (const auto& c : cases) {
    TToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.out.find(c.output), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST(PduTool, EncodeReadsJsonOnStandardInput) {
  // The pipe is run by the shell, so the second command needs the tool's path written out, while
  // RunTool supplies it for the first.
  TToolRun r = RunTool("pdu decode --json --direction out 0011000B915155214365F70000A70AE8329BFD4697D9EC37 | " +
                       test::ToolPath() + " pdu encode");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0011000B915155214365F70000A70AE8329BFD4697D9EC37\n");
}

// Δ, Φ and € are in the GSM alphabet but Δ and Φ not in ISO 8859-1: every command shows them as
// themselves and codes them 7-bit.
TEST(PduTool, GSMCharactersOutsideLatin1ReadAsThemselves) {
  const std::string text = "\u0394 \u03A6 \u20AC";
  const std::string pdu = test::DeliveredParts("+15551234567", text, 0)[0];
  EXPECT_NE(RunTool("pdu decode --json " + pdu).out.find("\"text\":\"" + text + "\""), std::string::npos);
  EXPECT_NE(RunTool("pdu decode " + pdu).out.find("text          " + text + "\n"), std::string::npos);
  // The 160 letters fill a message by themselves, so the extra characters force two parts. They
  // are joined in reverse order below, which shows that the order comes from their headers and not
  // from the arguments.
  const std::vector<std::string> parts = test::DeliveredParts("+15551234567", std::string(160, 'x') + text, 7);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NE(RunTool("pdu join " + parts[1] + " " + parts[0]).out.find(std::string(160, 'x') + text + "\n"),
            std::string::npos);

  const TToolRun encoded = RunTool("pdu encode --to 123 --text '\u0394'");
  EXPECT_EQ(encoded.status, 0);
  // Reads as an empty centre field 00, type 01, reference 00, the number 123 as 03 81 21 F3,
  // protocol 00, DCS 00, length 01 and the septet 10.
  EXPECT_EQ(encoded.out, "000100038121F300000110\n");  // DCS 00, one septet 0x10
  EXPECT_EQ(RunTool("pdu split --to 123 --text '\u0394'").out, encoded.out);
}

TEST(PduTool, EncodeRefusesUserDataBeyondOneMessage) {
  // This message is kept as the expected output for the refused JSON cases, so both ways into
  // encode must report the same error.
  const std::string tooLong = RunTool("pdu encode --to 1 --text " + std::string(161, 'a'), WithErrors).out;
  EXPECT_NE(tooLong.find("too long for one message"), std::string::npos) << tooLong;
  // The limits are 160 septets or 140 octets. The euro sign takes two septets, so 80 + 4 * 2 + 73
  // = 161 is one too many although there are only 157 characters. In UCS-2, 70 characters fill the
  // 140 octets, and 282 hex digits are 141. PDUType 65 is 0x41, a submit with the header bit set.
  struct {
    std::string json;
    int status;
  } cases[] = {
      {"\"text\":\"" + std::string(160, 'a') + "\"", 0},
      {"\"text\":\"" + std::string(161, 'a') + "\"", 1},
      {"\"text\":\"" + std::string(80, 'a') + "\u20AC\u20AC\u20AC\u20AC" + std::string(73, 'a') + "\"", 1},
      {"\"DCS\":8,\"text\":\"" + std::string(70, 'a') + "\"", 0},
      {"\"DCS\":8,\"text\":\"" + std::string(71, 'a') + "\"", 1},
      {"\"DCS\":4,\"UD\":\"" + std::string(282, 'A') + "\"", 1},
      // A header takes room: 6 octets are 7 septets, leaving 153 for the text.
      {"\"PDUType\":65,\"UDH\":\"050003010201\",\"text\":\"" + std::string(153, 'a') + "\"", 0},
      {"\"PDUType\":65,\"UDH\":\"050003010201\",\"text\":\"" + std::string(154, 'a') + "\"", 1},
  };
  for (const auto& c : cases) {
    const std::string json = "{\"class\":\"TSMSSubmit\",\"DA\":\"1\"," + c.json + "}";
    const TToolRun r = RunTool("pdu encode", WithErrors, json);
    EXPECT_EQ(r.status, c.status) << json << "\n" << r.out;
    if (c.status != 0) {
      EXPECT_EQ(r.out, tooLong) << json;
    }
  }
}

}  // namespace
}  // namespace smskit::tool
