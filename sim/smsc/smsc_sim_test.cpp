#include "sim/smsc/smsc_sim.h"

#include <gtest/gtest.h>

#include <string>

#include "smskit/emi/emi_datagram.h"
#include "smskit/netconnect/tcp_client.h"

namespace smskit {
namespace {

// The centre refuses what a centre refuses, with the error UCP centres give, and lists why.
TEST(SMSCSimulator, FaultyDatagramsAreRefusedAndReported) {
  TSMSCSimulator centre;
  centre.ListenTCP();
  TTCPClient link;
  link.SetHost(centre.GetHost());
  link.SetPort(centre.GetPort());
  link.SetDontSynchronize(true);
  link.SetReadTimeout(20000);
  link.Open();
  std::string badSum = EMIDatagram(3, false, 31, "0612345/0539");
  badSum[badSum.size() - 2] = badSum[badSum.size() - 2] == '0' ? '1' : '0';
  const struct {
    const char* name;
    std::string datagram;
    int TRN, OT;
    std::string answer;  // the result's text after its OT field
    const char* violation;
  } cases[] = {
      {.name = "wrong checksum", .datagram = badSum, .TRN = 3, .OT = 31, .answer = "N/01//", .violation = "checksum"},
      {.name = "fields missing", .datagram = EMIDatagram(4, false, 51, "0612345/x"), .TRN = 4, .OT = 51,
       .answer = "N/02//",
       .violation = "data fields instead of 33"},
      {.name = "sound", .datagram = EMIDatagram(5, false, 31, "0612345/0539"), .TRN = 5, .OT = 31,
       .answer = "A//", .violation = nullptr},
  };
  std::size_t violations = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link.Send(c.datagram);
    const std::string expected = EMIDatagram(c.TRN, true, c.OT, c.answer.substr(0, c.answer.size() - 1));
    EXPECT_EQ(link.Retrieve(static_cast<int>(expected.size())), expected);
    const auto v = centre.Violations();
    if (c.violation) {
      ASSERT_GT(v.size(), violations);
      EXPECT_NE(v.back().find(c.violation), std::string::npos) << v.back();
    } else {
      EXPECT_EQ(v.size(), violations);
    }
    violations = v.size();
  }
  link.Close();
}

}  // namespace
}  // namespace smskit
