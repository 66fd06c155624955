/*
 * Runs ChooseCNMI over a table that pairs a device's answer and a set of requested indications
 * with the exact parameter string and the indications that must come back as unsupported.
 */
#include "smskit/gsm/unsolicited_indication.h"

#include <gtest/gtest.h>

namespace smskit {
namespace {

TEST(CNMI, ChoosesTheBestSupportedValues) {
  using U = TGSMUnsolicitedIndications;
  // With this answer, deliveries and reports give mt 2 and ds 1. Adding uindOnlyIndication turns
  // them into mt 1 and ds 2.
  const std::string common = "(0-2),(0-3),(0,2),(0-2),(0,1)";
  struct Case {
    std::string ranges;
    U requested;
    std::string params;
    U unsupported;
  } cases[] = {
      {common, {uindSMSDeliver, uindSMSStatusReport}, "2,2,0,1,1", {}},
      {common, {uindSMSDeliver, uindSMSStatusReport, uindOnlyIndication}, "2,1,0,2,1", {}},
      {common, {}, "2,0,0,0,1", {}},
      {common, {uindCellBroadcast}, "2,0,2,0,1", {}},
      {common, {uindCellBroadcast, uindOnlyIndication}, "2,0,2,0,1", {}},  // no 1: 2 also when only
      {"(1,3),(0,3),(0,3),(0,2),(0)", {uindSMSDeliver, uindCellBroadcast, uindSMSStatusReport}, "1,3,3,2,0", {}},
      {"(3),(0,1),(0),(0),()", {uindSMSDeliver, uindCellBroadcast, uindSMSStatusReport}, "3,,,",
       {uindSMSDeliver, uindCellBroadcast, uindSMSStatusReport}},
      {"(0-2),(0-3),(0-3),(0-2),(0,1)", {uindCellBroadcast, uindOnlyIndication}, "2,0,1,0,1", {}},
      {"", {uindSMSDeliver, uindOnlyIndication}, "", {uindSMSDeliver}},
  };
  for (const Case& c : cases) {
    const TCNMIChoice choice = ChooseCNMI(c.ranges, c.requested);
    // The request is printed as its bits, so a failing row can be told from others with the same
    // ranges.
    EXPECT_EQ(choice.Params, c.params) << c.ranges << " " << c.requested.Bits();
    EXPECT_EQ(choice.Unsupported, c.unsupported) << c.ranges << " " << c.requested.Bits();
  }
}

}  // namespace
}  // namespace smskit
