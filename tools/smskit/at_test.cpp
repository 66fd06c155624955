#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "smskit/connect/errors.h"
#include "testing/test_support.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

// Runs `smskit at` in this process; the printed text, or the error it ended with.
std::string RunAt(std::vector<std::string> args) {
  std::ostringstream out;
  CLI::App app;
  AddATCommand(app, out);
  args.insert(args.begin(), "at");
  try {
    test::ParseArgs(app, std::move(args));
  } catch (const EGSMError& e) {
    return std::string("error: ") + e.what();
  }
  return out.str();
}

TEST(ATCommandTool, PrintsTheSimulatorsAnswers) {
  EXPECT_EQ(RunAt({"--sim", "AT+CGMI", "AT+CSQ"}), "AT+CGMI\n  SIEMENS\n  result 0\nAT+CSQ\n  +CSQ: 20,99\n  result 0\n");
  EXPECT_EQ(RunAt({"--sim", "--model", "WaveCom", "--pin", "4711", "AT+CGMM"}), "AT+CGMM\n  900P\n  result 0\n");
}

TEST(ATCommandTool, TheLogHoldsNoPIN) {
  const smskit::test::TScratchDir dir("smskit-at");
  const std::string file = dir.File("at.log");
  EXPECT_EQ(RunAt({"--sim", "--model", "M35", "--pin", "97531", "--log", file, "AT+CPIN?"}),
            "AT+CPIN?\n  +CPIN: READY\n  result 0\n");
  const std::string log = smskit::test::ReadFile(file);
  EXPECT_NE(log.find("2A 2A 2A 2A"), std::string::npos) << log;  // AT+CPIN=**** went out and came back
  EXPECT_EQ(log.find("39 37 35 33 31"), std::string::npos) << log;
  EXPECT_EQ(log.find("97531"), std::string::npos) << log;
}

TEST(ATCommandTool, DeviceErrorsAndUsage) {
  EXPECT_EQ(RunAt({"--sim", "--timeout", "500", "AT+CMGR=99"}).rfind("error: +CMS ERROR: 321 \"Invalid memory index\"", 0), 0u);
  EXPECT_THROW(RunAt({"--sim", "--model", "Siemens TC35", "AT"}), UsageError);
  EXPECT_THROW(RunAt({"AT"}), UsageError);
}

}  // namespace
}  // namespace smskit::tool
