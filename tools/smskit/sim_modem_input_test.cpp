#include "tools/smskit/sim_modem_input.h"

#include <gtest/gtest.h>

#include "sim/modem/modem_sim.h"

namespace smskit::tool {
namespace {

TEST(ModemCommandInput, CarriesOutKnownLinesAndRefusesOthers) {
  TModemSimulator sim;
  struct Case {
    const char* line;
    bool ok;
  } cases[] = {
      {"receive +4917 hello there", true}, {"register 5", true}, {"broadcast 50 Storm", true},
      {"emit +CUSD: 0", true},             {"", true},           {"receive", false},
      {"register 9", false},               {"register x", false}, {"broadcast 70000 x", false},
      {"fly away", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ApplyModemCommand(sim, c.line, error), c.ok) << c.line;
    EXPECT_EQ(error.empty(), c.ok) << c.line;
  }
  // The message arrived as the network would bring it.
  auto stored = sim.GetMessages("SM");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].Status, 0);
}

}  // namespace
}  // namespace smskit::tool
