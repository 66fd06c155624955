#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/hayes/hayes_sim.h"
#include "smskit/connect/errors.h"
#include "testing/test_support.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

namespace fs = std::filesystem;

// Runs `smskit dial` in this process against the simulator; "" when it connected.
std::string Dial(THayesModemSim& sim, const std::string& lockDir, std::vector<std::string> extra = {}) {
  CLI::App app;
  AddHayesCommands(app);
  // No pauses, to keep the test quick, and a 10 second limit on a missing answer.
  std::vector<std::string> args = {"dial", "--device", sim.GetDevicePath(), "--number", "0123",
                                   "--lock-dir", lockDir, "--pause", "0", "--timeout", "10000"};
  args.insert(args.end(), extra.begin(), extra.end());
  // Only communication errors become text. A UsageError passes through, which the bit rate case
  // below needs.
  try {
    test::ParseArgs(app, std::move(args));
    return "";
  } catch (const EComError& e) {
    return e.what();
  }
}

TEST(DialCommand, ReportsEachDialAnswer) {
  smskit::test::TScratchDir dir("smskit-dial");
  THayesModemSim sim;
  const struct {
    const char* answer;
    const char* outcome;
  } cases[] = {{"CONNECT", ""},
               {"BUSY", "Line is busy"},
               {"NO CARRIER", "Cannot connect"},
               {"NO DIALTONE", "No dial tone"}};
  for (const auto& c : cases) {
    sim.SetDialAnswer(c.answer);
    EXPECT_EQ(Dial(sim, dir.String()), c.outcome) << c.answer;
  }
  // The last case failed to connect, yet the modem was still told to hang up.
  EXPECT_EQ(sim.GetCommands().back(), "+++ATH");
  // The lock file is gone after failed dials as well as after the successful one.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  EXPECT_THROW(Dial(sim, dir.String(), {"--baud", "12345"}), UsageError);
}

}  // namespace
}  // namespace smskit::tool
