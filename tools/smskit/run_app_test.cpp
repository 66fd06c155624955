// The tool as a user meets it: its conventions, and what it refuses, with which message and exit
// status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smskit/gsm/tpdu_types.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

using test::RunTool;
using test::TToolRun;
using test::WithErrors;

// A delivered PDU with an 8-bit header that announces more than the user data holds, or with a
// time zone; the codec itself takes both.
std::string DeliverPDU(std::uint8_t dcs, std::string ud, bool header, std::int8_t zone = 0) {
  TSMSDeliver d;
  d.OA = "+15551234567";
  d.DCS = dcs;
  d.UD = std::move(ud);
  d.SetPDUTypeBit(kBitUDHI, header);
  d.SCTSTimeZone = zone;
  return d.GetPDU();
}

TEST(ToolRefusals, SayWhyAndExitNonZero) {
  const std::string hello = test::DeliveredParts("+15551234567", "hello", 0)[0];
  const std::vector<std::string> parts = test::DeliveredParts("+15551234567", std::string(200, 'x'), 9);
  struct {
    std::string args;
    std::string input;  // standard input, when the command reads it
    int status;
    std::string message;  // the last line on standard error
  } cases[] = {
      {"send --sim --to '' --text hi", "", 2, "smskit: --to: the destination number is empty"},
      {"pdu encode --to '' --text hi", "", 2, "smskit: --to: the destination number is empty"},
      {"pdu split --to '' --text hi", "", 2, "smskit: --to: the destination number is empty"},
      {"pdu decode 0", "", 1, "smskit: the PDU has an odd number of hexadecimal digits (1): two make an octet"},
      {"pdu decode " + hello.substr(1), "", 1,
       "smskit: the PDU has an odd number of hexadecimal digits (" + std::to_string(hello.size() - 1) +
           "): two make an octet"},
      {"pdu decode " + hello + std::string(120000, '0'), "", 1,
       "smskit: the PDU goes on for 60000 octets after the end of its TSMSDeliver"},
      {"pdu decode " + DeliverPDU(0x04, std::string("\x05\x00\x03", 3), true), "", 1,
       "smskit: the user-data header of 6 octets is longer than the user data (3 octets)"},
      {"pdu decode " + DeliverPDU(0x00, "hi", false, -74), "", 1,
       "smskit: the time zone SCTSTimeZone of -74 quarter hours is beyond 14 hours"},
      {"pdu join " + parts[0] + " " + hello + " " + parts[1], "", 1,
       "smskit: refused PDU 2: no part of a message that a header (UDH, //SCK, //SEO) numbers"},
      {"pdu join " + hello + "00", "", 1, "smskit: PDU 1: the PDU goes on for 1 octets after the end of its TSMSDeliver"},
      {"cb encode", R"({"class":"TCellBroadcast","MessageIdentifier":50,"Colour":"red"})", 1,
       "smskit: unknown field \"Colour\" for TCellBroadcast"},
      {"pdu encode", R"({"class":"TSMSSubmit","DA":"1","Colour":"red"})", 1,
       "smskit: unknown field \"Colour\" for TSMSSubmit"},
      {"pdu encode", R"({"class":"TSMSDeliver","SCTSTimeZone":-74})", 1,
       "smskit: field \"SCTSTimeZone\" must be a number of quarter hours from -56 to 56"},
      {"pdu encode", "{\n  \"class\": \"TSMSSubmit\",\n  \"DA\": 1,,\n}", 1,
       "smskit: the input is not JSON: line 3, column 11: syntax error while parsing object key - unexpected ','; "
       "expected string literal"},
      {"read --sim -1", "", 2, "smskit: INDEX: '-1' is not a storage index (a whole number, 0 or more)"},
      {"delete --sim 1.5", "", 2, "smskit: INDEX: '1.5' is not a storage index (a whole number, 0 or more)"},
      {"read --sim 99999999999", "", 2,
       "smskit: INDEX: '99999999999' is not a storage index (a whole number, 0 or more)"},
      {"at --sim 'AT+CMGF=1\rATD5551234;'", "", 2,
       "smskit: COMMAND: 'AT+CMGF=1...' holds a control character; give each command as its own argument"},
      {"info --sim --pin 1234 --pin-file /dev/null", "", 2, "smskit: --pin excludes --pin-file"},
      {"info --sim --pin-file /dev/null", "", 2, "smskit: --pin-file: /dev/null holds no PIN on its first line"},
      {"info --sim --device /dev/null", "", 2, "smskit: --device excludes --sim"},
      {"info --device /dev/null", "", 1,
       "smskit: /dev/null: Error 25 Inappropriate ioctl for device in function: tcgetattr"},
      {"bogus", "", 2, "smskit: unknown command 'bogus'"},
      {"pdu bogus 00", "", 2, "smskit: unknown command 'pdu bogus'"},
      {"pdu decode --direction sideways 00", "", 2, "smskit: --direction: sideways not in {in,out}"},
  };
  for (const auto& c : cases) {
    const std::string shown = c.args.size() > 120 ? c.args.substr(0, 120) + "..." : c.args;
    const TToolRun r = RunTool(c.args, test::OnlyErrors, c.input);
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_NE(r.out.find(c.message + "\n"), std::string::npos) << shown << "\n" << r.out;
    EXPECT_EQ(r.out.rfind("smskit: ", 0), 0u) << shown << "\n" << r.out;  // the error comes first
  }
}

TEST(ToolRefusals, AcceptWhatIsWithinTheLimits) {
  struct {
    std::string args;
    std::string output;  // a piece of standard output
  } cases[] = {
      // Optional fields after TP-ST that the codec does not read.
      {"pdu decode 0006420B915155214365F7303050417090403030504170914000" "000000", "TSMSStatusReport"},
      {"pdu decode " + DeliverPDU(0x04, std::string("\x02\x00\x00", 3), true), "UDH           020000"},
      {"pdu decode --json " + DeliverPDU(0x00, "hi", false, -56), "\"SCTSTimeZone\":-56"},
      {"read --sim 0", ""},  // index 0 is a storage index; the simulated storage is empty there
  };
  for (const auto& c : cases) {
    const TToolRun r = RunTool(c.args, WithErrors);
    EXPECT_NE(r.out.find(c.output), std::string::npos) << c.args << "\n" << r.out;
    if (c.args.rfind("read", 0) == 0) {
      EXPECT_EQ(r.out.find("storage index"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
    }
  }
}

TEST(ToolConventions, VersionUsageAndJoinedPorts) {
  EXPECT_EQ(RunTool("--version").out, "smskit 0.1.0\n");
  const TToolRun help = RunTool("info --help");
  EXPECT_NE(help.out.find("Usage: smskit info"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--sim Excludes: --device"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("prefer --pin-file or the SMSKIT_PIN environment variable"), std::string::npos);

  // A concatenated text names no ports; a port element does.
  std::string join = "pdu join";
  for (const std::string& pdu : test::DeliveredParts("+111", std::string(200, 'x'), 3)) join += " " + pdu;
  const TToolRun joined = RunTool(join);
  EXPECT_EQ(joined.status, 0);
  EXPECT_NE(joined.out.find("TUDHProtocol from +111 reference 3, 2 part(s)\n"), std::string::npos) << joined.out;
  // A refused PDU fails the command, after what was joined is shown.
  const TToolRun refused = RunTool(join + " " + test::DeliveredParts("+111", "plain", 0)[0]);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find(std::string(200, 'x') + "\nrefused: PDU 3\n"), std::string::npos) << refused.out;
  const std::string ported = DeliverPDU(0x04, std::string("\x06\x05\x04\x15\x81\x00\x00\xFF", 8), true);
  EXPECT_NE(RunTool("pdu join " + ported).out.find(" ports 5505/0, 1 part(s)\n"), std::string::npos);
}

}  // namespace
}  // namespace smskit::tool
