// The simulator as a standard client sees it: Debian's gammu command-line tool, run as a black
// box against the simulator's pseudo-terminal with a configuration file of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "sim/modem/modem_sim.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

struct TGammuRun {
  int Status = -1;
  std::string Out;  // standard output and standard error
};

// A simulated modem and a gammu configured for it.
class TGammu {
 public:
  explicit TGammu(TModemConfig config = {}) : Sim(std::move(config)) {
    std::ofstream(Dir.File("gammurc")) << "[gammu]\ndevice = " << Sim.GetDevicePath() << "\nconnection = at\n";
  }

  // `args` follow the configuration option on a shell line; they hold no single quote.
  TGammuRun Run(const std::string& args) {
    // gammu pauses per step by itself; the limit only stops a client that hangs.
    std::string command = "timeout 100 gammu -c '" + Dir.File("gammurc") + "' " + args + " </dev/null 2>&1";
    TGammuRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.Out.append(buffer.data(), n);
    int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  test::TScratchDir Dir{"smskit-gammu"};
  TModemSimulator Sim;
};

TModemConfig Model(const char* name) {
  TModemConfig config;
  config.Model = name;
  return config;
}

TEST(GammuClient, IdentifiesTheDefaultModelWithImeiAndImsiAndReadsTheNetwork) {
  TGammu gammu;
  TGammuRun identify = gammu.Run("identify");
  EXPECT_EQ(identify.Status, 0) << identify.Out;
  EXPECT_THAT(identify.Out, ContainsRegex("Manufacturer +: Siemens"));
  EXPECT_THAT(identify.Out, ContainsRegex("IMEI +: 350012000000128"));
  EXPECT_THAT(identify.Out, ContainsRegex("SIM IMSI +: 001010123456789"));

  gammu.Sim.SetRegistration(5);
  TGammuRun network = gammu.Run("networkinfo");
  EXPECT_EQ(network.Status, 0) << network.Out;
  EXPECT_THAT(network.Out, ContainsRegex("Network state +: roaming network"));
  EXPECT_THAT(network.Out, ContainsRegex("Network +: 001 01"));
  EXPECT_THAT(network.Out, HasSubstr("Simulated Network"));
}

class GammuOnModel : public ::testing::TestWithParam<const char*> {};

// 200 characters: two parts of a concatenated message.
const std::string kLongText =
    "A long text goes out in parts and comes back whole. It is 200 characters long, so the client cuts "
    "it into two messages with a header that links them; the device must keep every octet of both. Done!!!!";

TEST_P(GammuOnModel, SendsShortAndLongTextsThatReadBackWhole) {
  TGammu gammu(Model(GetParam()));
  const std::string number = gammu.Sim.GetOwnNumber();
  TGammuRun shortText = gammu.Run("sendsms TEXT " + number + " -text 'Hello from gammu'");
  EXPECT_EQ(shortText.Status, 0) << shortText.Out;
  EXPECT_THAT(shortText.Out, HasSubstr("OK, message reference="));
  ASSERT_EQ(kLongText.size(), 200u);
  TGammuRun longText = gammu.Run("sendsms TEXT " + number + " -len 200 -text '" + kLongText + "'");
  EXPECT_EQ(longText.Status, 0) << longText.Out;
  EXPECT_THAT(longText.Out, HasSubstr("Sending SMS 2/2"));
  EXPECT_EQ(gammu.Sim.GetMessages("SM").size(), 3u);  // each came back to the own number

  TGammuRun each = gammu.Run("geteachsms");
  EXPECT_EQ(each.Status, 0) << each.Out;
  EXPECT_THAT(each.Out, HasSubstr("Hello from gammu"));
  EXPECT_THAT(each.Out, HasSubstr(kLongText));
  EXPECT_THAT(each.Out, HasSubstr("3 SMS parts in 2 SMS sequences"));
}

TEST_P(GammuOnModel, ListsReadsAndDeletesStoredMessages) {
  TGammu gammu(Model(GetParam()));
  ASSERT_EQ(gammu.Sim.StoreText("SM", 1, "+15550199", "first stored message"), 1);
  ASSERT_EQ(gammu.Sim.StoreText("SM", 0, "+15550198", "second stored message"), 2);

  TGammuRun all = gammu.Run("getallsms");
  EXPECT_EQ(all.Status, 0) << all.Out;
  EXPECT_THAT(all.Out, HasSubstr("first stored message"));
  EXPECT_THAT(all.Out, HasSubstr("\"+15550198\""));
  EXPECT_THAT(all.Out, HasSubstr("2 SMS parts in 2 SMS sequences"));

  TGammuRun one = gammu.Run("getsms 1 2");
  EXPECT_EQ(one.Status, 0) << one.Out;
  EXPECT_THAT(one.Out, HasSubstr("second stored message"));
  EXPECT_THAT(one.Out, Not(HasSubstr("first stored message")));

  TGammuRun del = gammu.Run("deletesms 1 1");
  EXPECT_EQ(del.Status, 0) << del.Out;
  std::vector<TStoredMessage> left = gammu.Sim.GetMessages("SM");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Index, 2);
}

INSTANTIATE_TEST_SUITE_P(Models, GammuOnModel, ::testing::Values("TC35", "Nokia6210", "Nokia9110"));

}  // namespace
}  // namespace smskit
