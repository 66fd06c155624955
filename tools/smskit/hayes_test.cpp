#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/hayes_sim.h"
#include "smskit/connect/errors.h"
#include "tools/smskit/commands.h"

namespace smskit::tool {
namespace {

namespace fs = std::filesystem;

// Runs `smskit dial` in this process against the simulator; "" when it connected.
std::string Dial(THayesModemSim& sim, const std::string& lockDir, std::vector<std::string> extra = {}) {
  CLI::App app;
  AddHayesCommands(app);
  std::vector<std::string> args = {"dial", "--device", sim.GetDevicePath(), "--number", "0123",
                                   "--lock-dir", lockDir, "--pause", "0", "--timeout", "10000"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::reverse(args.begin(), args.end());  // CLI11 takes them last first
  try {
    app.parse(args);
    return "";
  } catch (const EComError& e) {
    return e.what();
  }
}

TEST(DialCommand, ReportsEachDialAnswer) {
  std::string dir = (fs::temp_directory_path() / "smskit-dial-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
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
    EXPECT_EQ(Dial(sim, dir), c.outcome) << c.answer;
  }
  EXPECT_EQ(sim.GetCommands().back(), "+++ATH");
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_THROW(Dial(sim, dir, {"--baud", "12345"}), UsageError);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace smskit::tool
