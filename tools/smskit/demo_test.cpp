#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A ringing tone and an operator logo go through the simulated modem to their ports and come back
// as content.
TEST(DemoTool, ShowsATuneAndALogoThereAndBack) {
  test::TToolRun r = test::RunTool("demo", test::WithErrors);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::size_t smart = r.out.find("A ringing tone and an operator logo");
  ASSERT_NE(smart, std::string::npos) << r.out;
  const std::string part = r.out.substr(smart);
  for (const std::string& piece : std::vector<std::string>{"1 message to port 5505", "2 messages to port 5506", "header 06050415810000",
                            "TSMRingingTone (port 5505)", "rtttl: Sunday:o=5,d=4,b=63:8gb=140,8a,h,",
                            "TSMOperatorLogo (port 5506)", "network: MCC 234, MNC 15", "picture: 72x14, 1 frame",
                            "    " + std::string(72, '#')})
    EXPECT_NE(part.find(piece), std::string::npos) << piece << "\n" << part;
  EXPECT_EQ(part.find("came back whole"), std::string::npos) << part;
}

}  // namespace
}  // namespace smskit::tool
