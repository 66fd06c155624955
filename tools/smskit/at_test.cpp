#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/modem/modem_sim.h"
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
  // The digits are looked for as hex codes ('9' is 39) and, below, as plain characters.
  EXPECT_EQ(log.find("39 37 35 33 31"), std::string::npos) << log;
  EXPECT_EQ(log.find("97531"), std::string::npos) << log;
}

TEST(ATCommandTool, PINFromAFileOrTheEnvironment) {
  TModemConfig config;
  config.Pin = "97531";
  const smskit::test::TScratchDir dir("smskit-at");
  const std::string right = dir.File("pin"), wrong = dir.File("wrong");
  { std::ofstream(right) << "97531\r\nsecond line\n"; }
  { std::ofstream(wrong) << "11111\n"; }
  struct {
    std::vector<std::string> args;
    const char* env;  // SMSKIT_PIN, or nullptr
    bool ready;
  } cases[] = {
      {{"--pin-file", right}, nullptr, true},
      {{}, "97531", true},
      {{"--pin-file", right}, "11111", true},  // an option before the environment
      {{"--pin", "97531"}, "11111", true},
      {{"--pin-file", wrong}, "97531", false},
  };
  for (const auto& c : cases) {
    TModemSimulator sim(config);  // a SIM that still asks for its PIN
    if (c.env)
      ::setenv("SMSKIT_PIN", c.env, 1);
    else
      ::unsetenv("SMSKIT_PIN");
    std::vector<std::string> args = {"--device", sim.GetDevicePath(), "--lock-dir", dir.String()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("AT+CPIN?");
    const std::string shown = RunAt(args);
    EXPECT_EQ(shown == "AT+CPIN?\n  +CPIN: READY\n  result 0\n", c.ready) << shown;
    if (!c.ready) {
      EXPECT_EQ(shown.find("11111"), std::string::npos) << shown;
    }
  }
  ::unsetenv("SMSKIT_PIN");
}

TEST(ATCommandTool, DeviceErrorsAndUsage) {
  // rfind from position 0 can match at the start alone, so more text may follow this prefix.
  EXPECT_EQ(RunAt({"--sim", "--timeout", "500", "AT+CMGR=99"}).rfind("error: +CMS ERROR: 321 \"Invalid memory index\"", 0), 0u);
  EXPECT_THROW(RunAt({"--sim", "--model", "Siemens TC35", "AT"}), UsageError);
  EXPECT_THROW(RunAt({"AT"}), UsageError);
}

}  // namespace
}  // namespace smskit::tool
