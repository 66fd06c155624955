#include <gtest/gtest.h>

#include "tools/smskit/commands.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

// 1,000 vendor lines around the list answer: the command completes as it would without them.
TEST(SimNoise, ListThroughAFloodOfVendorNoise) {
  for (const char* mode : {"", " --text-mode"}) {
    SCOPED_TRACE(mode);
    const test::TToolRun r = test::RunTool(std::string("list --sim --sim-noise 1000") + mode, test::WithErrors);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "no messages\n");
  }
  EXPECT_EQ(test::RunTool("list --device /dev/null --sim-noise 10", test::OnlyErrors).status, kExitUsage);
}

}  // namespace
}  // namespace smskit::tool
