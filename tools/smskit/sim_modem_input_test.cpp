#include "tools/smskit/sim_modem_input.h"

#include <gtest/gtest.h>

#include "sim/modem/modem_sim.h"
#include "smskit/gsm/sms_text.h"
#include "smskit/gsm/tpdu_types.h"
#include "tools/smskit/pdu_json.h"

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
    // A refusal has to explain itself, and an accepted line must leave the error empty.
    EXPECT_EQ(error.empty(), c.ok) << c.line;
  }
  // The message arrived as the network would bring it.
  auto stored = sim.GetMessages("SM");
  // Of all the lines above, only the complete "receive" may store a message.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].Status, 0);
}

TEST(ModemCommandInput, ReceivedTextKeepsEveryCharacter) {
  // Typed as UTF-8: the GSM alphabet's Greek capitals and euro stay 7-bit; anything else is UCS-2.
  struct {
    const char* text;
    std::uint8_t dcs;
  } cases[] = {{"\u0394 \u03A6 \u20AC \u00FC", 0x00}, {"gr\u00FC\u00DFe \U0001F600", 0x08}};
  for (const auto& c : cases) {
    TModemSimulator sim;
    std::string error;
    ASSERT_TRUE(ApplyModemCommand(sim, std::string("receive +4917 ") + c.text, error)) << error;
    auto stored = sim.GetMessages("SM");
    ASSERT_EQ(stored.size(), 1u);
    TSMSDeliver deliver;
    deliver.GSM = &NoSCALink();
    deliver.DecodePDU(stored[0].Tpdu);
    EXPECT_EQ(deliver.DCS, c.dcs);
    EXPECT_EQ(UserDataToUTF8(deliver.UD, deliver.DCS), c.text);
  }
}

}  // namespace
}  // namespace smskit::tool
