// smskit send --report --wait: the outcome of every part and of the message, in the exit status too.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/modem/modem_sim.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/tool_test_support.h"
#include "testing/test_support.h"

namespace smskit::tool {
namespace {

using namespace std::chrono_literals;

struct TSendRun {
  std::string Out;
  std::string Error;  // what the command raised
};

TSendRun SendAndWait(std::vector<std::string> args) {
  std::ostringstream out;
  CLI::App app;
  AddGSMCommands(app, out);
  TSendRun r;
  try {
    test::ParseArgs(app, std::move(args));
  } catch (const std::exception& e) {
    r.Error = e.what();
  }
  r.Out = out.str();
  return r;
}

const std::string kThreeParts(400, 'x');  // three parts

TEST(SendWait, PrintsTheOutcomeOfEveryPartAndOfTheMessage) {
  for (const char* model : {"TC35", "T260", "WaveCom"}) {  // +CDS, the T260's stored report, +CDS without SCA
    SCOPED_TRACE(model);
    TSendRun r = SendAndWait({"send", "--sim", "--model", model, "--to", "+15550199", "--text", kThreeParts, "--report", "--wait"});
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Out,
              "sent 3 messages to +15550199\n"
              "part 1 of 3: delivered (received by the recipient)\n"
              "part 2 of 3: delivered (received by the recipient)\n"
              "part 3 of 3: delivered (received by the recipient)\n"
              "message to +15550199: delivered\n");
  }
  TSendRun r = SendAndWait({"send", "--sim", "--sim-reports", "retry,failed:0x46", "--to", "+15550199", "--text", kThreeParts,
                "--report", "--wait"});
  EXPECT_NE(r.Out.find("part 1 of 3: still trying (recipient busy)\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("part 2 of 3: failed (validity period expired)\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("message to +15550199: failed\n"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Error, "the message was not delivered: failed");

  r = SendAndWait({"send", "--sim", "--text-mode", "--sim-reports", "delivered,failed", "--to", "+15550199", "--text", kThreeParts,
           "--report", "--wait", "--json"});
  auto j = nlohmann::json::parse(r.Out);
  EXPECT_EQ(j["sent"].size(), 3u);
  EXPECT_EQ(j["delivery"]["state"], "failed");
  EXPECT_EQ(j["delivery"]["parts"][1]["status"], 0x41);
  EXPECT_EQ(j["delivery"]["parts"][1]["text"], "incompatible destination");
  EXPECT_EQ(j["delivery"]["parts"][0]["state"], "delivered");

  // The exit status of the tool itself.
  EXPECT_EQ(test::RunTool("send --sim --to +15550199 --text hi --report --wait").status, 0);
  EXPECT_EQ(test::RunTool("send --sim --sim-reports failed --to +15550199 --text hi --report --wait").status,
            kExitFailure);
}

TEST(SendWait, StoredReportsTimeOutsAndDevicesWithoutReports) {
  smskit::test::TScratchDir locks;
  {
    TModemConfig config;
    config.DeliveryDelay = 3000ms;
    TModemSimulator sim(config);
    TSendRun r = SendAndWait({"send", "--device", sim.GetDevicePath(), "--lock-dir", locks.String(), "--to", "+15550199",
                  "--text", "hi", "--report", "--wait", "--timeout", "1s"});
    EXPECT_EQ(r.Out, "sent 1 message to +15550199\nmessage to +15550199: waiting (no final report within 1 s)\n");
    EXPECT_EQ(r.Error, "the message was not delivered: waiting");
  }
  {
    TModemSimulator sim;
    sim.SetCnmiRanges("(0-2),(0-3),(0,2),(0),(0,1)");  // no status reports at all
    TSendRun r = SendAndWait({"send", "--device", sim.GetDevicePath(), "--lock-dir", locks.String(), "--to", "+15550199",
                  "--text", "hi", "--report", "--wait"});
    EXPECT_NE(r.Error.find("offers no status reports"), std::string::npos) << r.Error;
    for (const std::string& entry : sim.GetLog()) EXPECT_NE(entry.rfind("AT+CMGS", 0), 0u) << "nothing is sent";
  }
  EXPECT_NE(SendAndWait({"send", "--sim", "--to", "+1", "--text", "x", "--wait"}).Error.find("--wait needs --report"),
            std::string::npos);
  EXPECT_NE(SendAndWait({"send", "--sim", "--sim-reports", "lost", "--to", "+1", "--text", "x"}).Error.find("--sim-reports"),
            std::string::npos);
}

}  // namespace
}  // namespace smskit::tool
