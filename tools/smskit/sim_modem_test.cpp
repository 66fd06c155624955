#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "sim/modem/dialects.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

using ::testing::HasSubstr;

TEST(SimModemHelp, ListsEveryModelWithItsQuirks) {
  test::TToolRun run = test::RunTool("sim modem --help");
  ASSERT_EQ(run.status, 0);
  for (const TModemDialect& d : ModemDialects()) EXPECT_THAT(run.out, HasSubstr(std::string("  ") + d.Name + " ("));
  // A model's lines: its name line and the indented quirk lines below it.
  auto section = [&](const std::string& model) {
    std::size_t from = run.out.find("  " + model + " (");
    std::size_t to = from;
    while ((to = run.out.find('\n', to + 1)) != std::string::npos && run.out.compare(to + 1, 4, "    ") == 0) {
    }
    return run.out.substr(from, to - from);
  };
  EXPECT_THAT(section("T260"), HasSubstr("no AT+CREG"));
  EXPECT_THAT(section("WaveCom"), HasSubstr("no service-centre field"));
  EXPECT_THAT(section("Nokia9110"), HasSubstr("text mode only"));
  EXPECT_THAT(section("Nokia9110"), ::testing::Not(HasSubstr("service-centre")));
  EXPECT_THAT(section("Nokia6210"), HasSubstr("plain device"));
  EXPECT_THAT(section("TC35"), ::testing::Not(HasSubstr("no service-centre field")));
}

}  // namespace
}  // namespace smskit::tool
