#include <gtest/gtest.h>

#include <string>

#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

// The demo travels the whole road: the codec's messages, then a long text through the simulated
// modem and back, reassembled, then a session with the simulated gateway and the road through an
// SMS centre.
TEST(DemoTool, ShowsTheCodecAndTheRoadOfALongMessage) {
  test::TToolRun r = test::RunTool("demo", test::WithErrors);
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* piece : {"text              hellohello", "Storm warning for the coast tonight",
                            "becomes 2 messages", "reassembled, 297 characters", "AT+CMGS=", "+CMTI: \"SM\",2",
                            "submitted to the profile: 2 messages", "delivered at once from 420777",
                            "0 protocol violations", "notification: delivered to 15551234567",
                            "from 15551234567: Thanks, see you then!"})
    EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
}

}  // namespace
}  // namespace smskit::tool
