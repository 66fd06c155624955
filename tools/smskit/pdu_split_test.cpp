#include "tools/smskit/pdu_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "smskit/connect/errors.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/text_submits.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

using test::DeliveredParts;

TEST(PduSplit, PrintsPartsWithTheirLengths) {
  // A 7-bit part holds 160 septets, of which the header takes 7, so 400 characters split into 153,
  // 153 and 94.
  const Json j = SplitText("+4917012345", std::string(400, 'a'), 0x5A, false);
  EXPECT_EQ(j["coding"], "7-bit");
  EXPECT_EQ(j["reference"], 0x5A);
  ASSERT_EQ(j["parts"].size(), 3u);
  for (const auto& part : j["parts"]) {
    const std::string pdu = part["pdu"];
    EXPECT_EQ(pdu.substr(0, 4), "0041");  // no SCA of its own, SMS-SUBMIT with a header
    // The two extra digits are the empty centre field, which the length leaves out.
    EXPECT_EQ(part["length"].get<std::size_t>() * 2 + 2, pdu.size());
  }
  const Json one = SplitText("123", "Zażółć", kFreshReference, true);
  EXPECT_EQ(one["coding"], "UCS-2");
  EXPECT_TRUE(one["reference"].is_null());
  EXPECT_EQ(one["parts"][0]["pdu"].get<std::string>().substr(0, 2), "01");  // no SCA field
}

TEST(PduJoin, JoinsInterleavedMessagesAndReportsTheRest) {
  const std::string longText = "Zażółć gęślą jaźń " + std::string(100, 'x') + " 😀";
  std::vector<std::string> a = DeliveredParts("+111", longText, 7);
  // Both messages use reference 7, so only the sender keeps their parts apart.
  std::vector<std::string> b = DeliveredParts("+222", std::string(200, 'b'), 7);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  std::vector<std::string> c = DeliveredParts("+333", std::string(300, 'c'), 9);
  const std::string plain = DeliveredParts("+444", "no header", 0)[0];
  // Interleaved, reversed, one message incomplete, one PDU without a protocol.
  const Json j = JoinPDUs({b[1], a[1], plain, c[0], a[0], b[0]}, false);
  // The part a[0] comes fifth and b[0] sixth, so the message from +111 completes first although
  // one from +222 arrived before it. The plain PDU is third, hence the refused position 3.
  ASSERT_EQ(j["messages"].size(), 2u);
  EXPECT_EQ(j["messages"][0]["from"], "+111");
  EXPECT_EQ(j["messages"][0]["protocol"], "TUDHProtocol");
  EXPECT_EQ(j["messages"][0]["reference"], 7);
  EXPECT_EQ(j["messages"][0]["text"], longText);
  EXPECT_EQ(j["messages"][1]["text"], std::string(200, 'b'));
  ASSERT_EQ(j["pending"].size(), 1u);
  EXPECT_EQ(j["pending"][0]["from"], "+333");
  EXPECT_EQ(j["pending"][0]["received"], 1);
  EXPECT_EQ(j["pending"][0]["parts"], 2);
  EXPECT_EQ(j["refused"], Json::array({3}));
}

TEST(PduJoin, BinaryPayloadIsHexWithPorts) {
  TSMSDeliver d;
  d.OA = "+555";
  d.DCS = 0x04;
  // The length 9 is needed because of the embedded zero octets. Port 0x1581 is 5505, and with no
  // concatenation element the message completes at once.
  d.UD = std::string("\x06\x05\x04\x15\x81\x00\x00\x01\xFF", 9);
  d.SetPDUTypeBit(kBitUDHI, true);
  const Json j = JoinPDUs({d.GetPDU()}, false);
  ASSERT_EQ(j["messages"].size(), 1u);
  EXPECT_EQ(j["messages"][0]["data"], "01FF");
  EXPECT_EQ(j["messages"][0]["destination_port"], 5505);
  EXPECT_EQ(j["messages"][0]["source_port"], 0);
  EXPECT_FALSE(j["messages"][0].contains("text"));
}

TEST(PduJoin, AReportIsAnError) {
  TSMSStatusReport report;
  EXPECT_THROW(JoinPDUs({report.GetPDU()}, false), EGSMError);
}

// The built command line, as a user types it.
std::string RunTool(const std::string& args, int& status) {
  test::TToolRun r = test::RunTool(args, test::WithErrors);
  status = r.status;
  return r.out;
}

TEST(PduSplitTool, SplitsAndJoinsFromTheCommandLine) {
  int status = -1;
  const std::string split = RunTool("pdu split --to +4917012345 --reference 90 --text " + std::string(400, 'a'), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::count(split.begin(), split.end(), '\n'), 3);
  // A0 counts 160 septets, header included; 5A is reference 90, then come 3 parts, number 1.
  EXPECT_EQ(split.substr(0, 38), "0041000A9194711032540000A00500035A0301");

  std::string args = "pdu join";
  for (const std::string& pdu : DeliveredParts("+111", "hello " + std::string(200, 'x'), 3)) args += " " + pdu;
  const std::string join = RunTool(args, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(join.find("TUDHProtocol from +111 reference 3"), std::string::npos) << join;
  EXPECT_NE(join.find("hello " + std::string(200, 'x') + "\n"), std::string::npos) << join;

  // The single octet is an empty centre field with no message after it.
  RunTool("pdu join 00", status);
  EXPECT_EQ(status, 1);
}

// The tool picks the Turkish table for a Turkish text unless told not to; pdu join reads each part
// with the tables its header names.
TEST(PduSplitTool, NationalLanguageTables) {
  std::string turkish, shorter;
  for (int i = 0; i < 40; ++i) turkish += "şeğer ısı ";  // 400 characters
  for (int i = 0; i < 15; ++i) shorter += "şeğer ısı ";  // 150
  int status = -1;
  const Json autoJson = Json::parse(RunTool("pdu split --json --to +123 --text '" + shorter + "'", status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(autoJson["coding"], "7-bit");
  EXPECT_EQ(autoJson["national"]["locking"], "turkish");
  EXPECT_EQ(autoJson["parts"].size(), 1u);
  const Json none = Json::parse(RunTool("pdu split --json --national none --to +123 --text '" + shorter + "'", status));
  EXPECT_EQ(none["coding"], "UCS-2");
  EXPECT_EQ(none["parts"].size(), 3u);
  RunTool("pdu split --national elvish --to +123 --text x", status);
  EXPECT_EQ(status, 2);

  std::vector<std::string> pdus;
  for (const auto& submit : CreateTextSubmits("+100", UTF8ToWide(turkish), 44, tsmPDU, {nlTurkish})) {
    TSMSDeliver d;
    d.OA = "+111";
    d.DCS = submit->DCS;
    d.UD = submit->UD;
    d.SetPDUTypeBit(kBitUDHI, true);
    pdus.insert(pdus.begin(), d.GetPDU());  // last part first
  }
  ASSERT_EQ(pdus.size(), 3u);
  const Json joined = JoinPDUs(pdus, false);
  ASSERT_EQ(joined["messages"].size(), 1u);
  EXPECT_EQ(joined["messages"][0]["text"], turkish);
}

}  // namespace
}  // namespace smskit::tool
