#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "smskit/connect/errors.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

std::string RunUSSD(std::vector<std::string> args) {
  std::ostringstream out;
  CLI::App app;
  AddUSSDCommand(app, out);
  args.insert(args.begin(), "ussd");
  args.push_back("--sim");
  test::ParseArgs(app, std::move(args));
  return out.str();
}

TEST(USSDTool, BalanceAndMenuOnModelsOfEachCoding) {
  // Plain text, GSM 7-bit packed as hex, UCS-2 as hex.
  for (const char* model : {"TC35", "WaveCom", "T260", "Nokia6650"}) {
    SCOPED_TRACE(model);
    EXPECT_EQ(RunUSSD({"*100#", "--model", model}), "Your balance is 12.34 EUR, valid until 31.12.\n");
    EXPECT_EQ(RunUSSD({"*101#", "--reply", "1", "--model", model}),
              "Services\n1 Balance\n2 Data left\nBalance: 12.34 EUR\n");
  }
  // A menu left without a reply is cancelled, and says so.
  const std::string left = RunUSSD({"*101#"});
  EXPECT_NE(left.find("the session is cancelled"), std::string::npos) << left;
  auto j = nlohmann::json::parse(RunUSSD({"*101#", "--reply", "2", "--json", "--model", "WaveCom"}));
  ASSERT_EQ(j["answers"].size(), 2u);
  EXPECT_EQ(j["answers"][0]["status"], 1);
  EXPECT_EQ(j["answers"][1]["request"], "2");
  EXPECT_EQ(j["answers"][1]["text"], "Data left: 512 MB");
  EXPECT_EQ(j["session"], "ended");
}

TEST(USSDTool, RefusalFailsTheCommand) {
  try {
    RunUSSD({"*199#", "--model", "T260"});
    FAIL() << "no error";
  } catch (const EGSMError& e) {
    EXPECT_STREQ(e.what(), "USSD request failed: operation not supported (+CUSD: 4)");
  }
  const test::TToolRun r = test::RunTool("ussd --sim '*199#'", test::OnlyErrors);
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_EQ(r.out, "smskit: USSD request failed: operation not supported (+CUSD: 4)\n");
}

TEST(USSDTool, AnEmptyCodeIsAUsageError) {
  const test::TToolRun r = test::RunTool("ussd --sim ''", test::OnlyErrors);
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_NE(r.out.find("the USSD code is empty"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace smskit::tool
