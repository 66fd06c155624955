#include "smskit/xsms/delivery_tracker.h"

#include <gtest/gtest.h>

namespace smskit {
namespace {

TSMSStatusReport Report(int mr, const std::string& ra, std::uint8_t st) {
  TSMSStatusReport r;
  r.MR = static_cast<std::uint8_t>(mr);
  r.RA = ra;
  r.ST = st;
  return r;
}

constexpr TDateTime kNow = 46000.5;

TEST(DeliveryTracker, ALongMessageIsDeliveredWhenAllItsPartsAre) {
  TDeliveryTracker t;
  const int id = t.Track("+4917012345", 3, kNow);
  for (int part = 0; part < 3; ++part) t.SetReference(id, part, 10 + part);
  EXPECT_EQ(t.Find(id)->State(), dsWaiting);
  ASSERT_TRUE(t.Match(Report(10, "+4917012345", 0x00), kNow));
  auto m = t.Match(Report(11, "017012345", 0x21), kNow);  // national form; recipient busy
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Part, 1);
  EXPECT_TRUE(m->Changed);
  EXPECT_EQ(t.Find(id)->State(), dsTrying);
  t.Match(Report(11, "+4917012345", 0x00), kNow);
  EXPECT_EQ(t.Find(id)->State(), dsWaiting);  // part 3 has no report yet
  t.Match(Report(12, "+4917012345", 0x00), kNow);
  EXPECT_EQ(t.Find(id)->State(), dsDelivered);
  // A repeated report changes nothing once a part is final.
  m = t.Match(Report(12, "+4917012345", 0x46), kNow);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->Changed);
  EXPECT_EQ(t.Find(id)->State(), dsDelivered);
}

TEST(DeliveryTracker, OnePartFailingForGoodFailsTheMessage) {
  TDeliveryTracker t;
  const int id = t.Track("+15550100", 2, kNow);
  t.SetReference(id, 0, 1);
  t.SetReference(id, 1, 2);
  t.Match(Report(2, "+15550100", 0x46), kNow);
  EXPECT_EQ(t.Find(id)->State(), dsFailed);
  EXPECT_EQ(t.Find(id)->Parts[1].Status, 0x46);
  EXPECT_STREQ(DeliveryStatusOf(0x46).Text, "validity period expired");
}

TEST(DeliveryTracker, ReportsMatchByReferenceRecipientAndWindow) {
  TDeliveryTracker t;
  const int old = t.Track("+15550100", 1, kNow - 3);  // three days ago: outside the window
  t.SetReference(old, 0, 7);
  const int other = t.Track("+15550199", 1, kNow);
  t.SetReference(other, 0, 7);
  EXPECT_FALSE(t.Match(Report(7, "+15550100", 0), kNow));
  EXPECT_FALSE(t.Match(Report(8, "+15550199", 0), kNow));
  auto m = t.Match(Report(7, "+15550199", 0), kNow);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Id, other);
  // Two parts sharing a TP-MR (the counter came round): the one still waiting takes the report.
  const int a = t.Track("+15550123", 1, kNow);
  const int b = t.Track("+15550123", 1, kNow);
  t.SetReference(a, 0, 9);
  t.SetReference(b, 0, 9);
  EXPECT_EQ(t.Match(Report(9, "+15550123", 0), kNow)->Id, b);
  EXPECT_EQ(t.Match(Report(9, "+15550123", 0), kNow)->Id, a);
}

TEST(DeliveryTracker, AReportBeforeItsReferenceIsKeptUntilItIsKnown) {
  TDeliveryTracker t;
  const int id = t.Track("+15550100", 2, kNow);
  t.SetReference(id, 0, 3);
  EXPECT_FALSE(t.Match(Report(4, "+15550100", 0), kNow));  // part 2's report, before part 2's +CMGS
  const auto matched = t.SetReference(id, 1, 4);
  ASSERT_EQ(matched.size(), 1u);
  EXPECT_EQ(matched[0].Part, 1);
  EXPECT_EQ(t.Find(id)->Parts[1].State, dsDelivered);
}

TEST(DeliveryTracker, StatusValuesAndNumbers) {
  struct Case {
    std::uint8_t ST;
    TDeliveryState State;
  };
  for (const Case c : {Case{0x00, dsDelivered}, Case{0x02, dsDelivered}, Case{0x20, dsTrying}, Case{0x3F, dsTrying},
                       Case{0x40, dsFailed}, Case{0x65, dsFailed}, Case{0x7F, dsFailed}, Case{0xFF, dsFailed}})
    EXPECT_EQ(DeliveryStatusOf(c.ST).State, c.State) << int(c.ST);
  EXPECT_TRUE(TDeliveryTracker::SameRecipient("+4917012345", "004917012345"));
  EXPECT_TRUE(TDeliveryTracker::SameRecipient("+4917012345", "017012345"));
  EXPECT_FALSE(TDeliveryTracker::SameRecipient("+4917012345", "+4917012346"));
  EXPECT_FALSE(TDeliveryTracker::SameRecipient("+4917012345", "345"));  // too short to tell
  EXPECT_TRUE(TDeliveryTracker::SameRecipient("Info", "Info"));
}

TEST(DeliveryTracker, KeepsABoundedNumberOfMessages) {
  TDeliveryTracker t(TDeliveryTracker::kDefaultWindow, 2);
  const int first = t.Track("+15550100", 1, kNow);
  t.Track("+15550100", 1, kNow);
  t.Track("+15550100", 1, kNow);
  EXPECT_EQ(t.Find(first), nullptr);
}

}  // namespace
}  // namespace smskit
