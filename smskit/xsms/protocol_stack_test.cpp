#include "smskit/xsms/protocol_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "smskit/connect/helpers.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/nbs_protocol.h"
#include "smskit/xsms/siemens_ota.h"
#include "smskit/xsms/udh_protocol.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

using test::Bytes;

// The header flag is set apart from the content, so a test can pass header bytes in `ud` and must
// then set `udh` to have them read as such.
TSMSDeliver Deliver(const std::string& oa, const std::string& ud, bool udh, std::uint8_t dcs = 0x04) {
  TSMSDeliver d;
  d.OA = oa;
  d.DCS = dcs;
  d.UD = ud;
  d.SetPDUTypeBit(kBitUDHI, udh);
  return d;
}

// A concatenation header: 5 octets follow, element 0 has 3 octets of content, and these are the
// reference, the count and the number.
std::string Concat(int reference, int count, int number) {
  return Bytes({0x05, 0x00, 0x03, reference, count, number});
}

TEST(SMSProtocolStack, ChoosesTheProtocolByTheMessage) {
  TSiemensOTA ota;
  ota.SetObjectType("T");
  ota.SetObjectName("N");
  ota.SetData("obj");
  struct {
    const char* name;
    TSMSDeliver sms;
    bool accepted;
    const char* protocolClass;
  } cases[] = {
      {"user data header", Deliver("+1", Bytes({0x00}) + "x", true), true, "TUDHProtocol"},
      {"//SEO at the start", Deliver("+1", ota.GetFragment(1), false), true, "TSiemensOTA"},
      {"//SCK", Deliver("+1", "//SCK15 x", false), true, "TNBS"},
      {"plain text is refused as TNBS", Deliver("+1", "hello", false, 0x00), false, ""},
      {"//SEO later in the text is TNBS, which refuses it", Deliver("+1", "x" + ota.GetFragment(1), false), false, ""},
      {"bad header", Deliver("+1", Bytes({0x09, 0x00}), true), false, ""},
      {"fragment number 0", Deliver("+1", Concat(1, 2, 0), true), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSMSProtocolStack stack;
    // Starts as a non-null pointer that is never dereferenced, so a null afterwards proves that
    // ProcessSMS cleared it.
    TSMSProtocol* p = reinterpret_cast<TSMSProtocol*>(1);
    EXPECT_EQ(stack.ProcessSMS(c.sms, p), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(p, nullptr);
      // A refused first fragment must not leave an empty entry behind.
      EXPECT_EQ(stack.GetCount(), 0);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ClassName(), c.protocolClass);
    // Each accepted case is a message of one fragment and therefore complete at once.
    EXPECT_EQ(p->GetStatus(), smspsOK);
    EXPECT_EQ(stack.GetCount(), 1);
  }
}

TEST(SMSProtocolStack, OnlyDeliversAreProcessed) {
  TSMSProtocolStack stack;
  TSMSSubmit submit;
  // The same text is accepted in a deliver, so the refusal can only come from the message type.
  submit.UD = "//SCK15 x";
  TSMSProtocol* p = reinterpret_cast<TSMSProtocol*>(1);
  EXPECT_FALSE(stack.ProcessSMS(submit, p));
  EXPECT_EQ(p, nullptr);
}

TEST(SMSProtocolStack, KeysBySenderAndReference) {
  TSMSProtocolStack stack;
  TSMSProtocol* p = nullptr;
  // Reference 26 is 1A in the key.
  ASSERT_TRUE(stack.ProcessSMS(Deliver("+4917012345", Concat(26, 2, 1) + "a", true), p));
  EXPECT_EQ(stack.Get(0), "+4917012345_1A");
  ASSERT_TRUE(stack.ProcessSMS(Deliver("Operator", "//SCK1516FF0201 a", false), p));
  EXPECT_EQ(stack.Get(1), "Operator_FF");
  TSMSProtocol* wide = nullptr;
  ASSERT_TRUE(
      stack.ProcessSMS(Deliver("+4917012345", Bytes({0x06, 0x08, 0x04, 0x01, 0x2C, 0x02, 0x01}) + "a", true), wide));
  // This header has a reference of two octets, 01 2C, which makes 300 and three digits in the key.
  EXPECT_EQ(stack.Get(2), "+4917012345_12C");
  // Sender names compare without regard to case, as the string list does.
  TSMSProtocol* q = nullptr;
  EXPECT_TRUE(stack.ProcessSMS(Deliver("OPERATOR", "//SCK1516FF0202 b", false), q));
  // The second fragment has to reach the object made for "Operator", or the message would never
  // complete.
  EXPECT_EQ(q, p);
  EXPECT_EQ(q->GetStatus(), smspsOK);
  EXPECT_EQ(stack.FindProtocol("operator_ff"), p);
  EXPECT_EQ(stack.GetCount(), 3);
}

TEST(SMSProtocolStack, ReassemblesInterleavedMessagesFromManySenders) {
  constexpr int kSenders = 20;
  constexpr int kParts = 4;
  struct TFragment {
    std::string sender;
    std::string ud;
  };
  std::vector<TFragment> fragments;
  for (int s = 0; s < kSenders; ++s)
    for (int n = 1; n <= kParts; ++n) {
      const std::string sender = "+49170" + std::to_string(s);
      // The text names its sender and number, so a fragment in the wrong message or position shows
      // in the joined data.
      const std::string part = sender + "/" + std::to_string(n) + ";";
      // Each sender uses the same reference: the key keeps them apart.
      fragments.push_back({sender, Concat(0x33, kParts, n) + part});
      if (n == 2) fragments.push_back({sender, Concat(0x33, kParts, n) + part});  // a repeat
    }
  // A fixed shuffle: deterministic, every order mixed.
  std::vector<std::size_t> order(fragments.size());
  std::iota(order.begin(), order.end(), 0);
  // Swapping only reorders, so each of the 20 * 5 = 100 fragments is still delivered once. The
  // first step swaps 0 with 11, the second 1 with 48.
  for (std::size_t i = 0; i < order.size(); ++i) std::swap(order[i], order[(i * 37 + 11) % order.size()]);

  TSMSProtocolStack stack;
  for (std::size_t i : order) {
    TSMSProtocol* p = nullptr;
    // Repeats must be accepted too, wherever the shuffle puts them.
    EXPECT_TRUE(stack.ProcessSMS(Deliver(fragments[i].sender, fragments[i].ud, true), p));
  }
  // One entry per sender: neither repeats nor late fragments may open another.
  ASSERT_EQ(stack.GetCount(), kSenders);
  // Each round removes the entry at 0, so the next message moves up and the loop ends with an
  // empty stack.
  while (stack.GetCount() > 0) {
    TSMSProtocol* p = stack.GetProtocol(0);
    ASSERT_EQ(p->GetStatus(), smspsOK);
    // The senders contain no underscore, so the first one in the key ends the address.
    const std::string sender = stack.Get(0).substr(0, stack.Get(0).find('_'));
    // The parts come in the order of their numbers, not of their arrival.
    EXPECT_EQ(p->GetData(), sender + "/1;" + sender + "/2;" + sender + "/3;" + sender + "/4;");
    EXPECT_EQ(stack.RemoveSMSProtocol(p).get(), p);
  }
}

TEST(SMSProtocolStack, RefusalsKeepTheEntry) {
  TSMSProtocolStack stack;
  TSMSProtocol* first = nullptr;
  ASSERT_TRUE(stack.ProcessSMS(Deliver("+1", Concat(5, 2, 1) + "a", true), first));
  TSMSProtocol* p = nullptr;
  // Same sender and reference, other count: the object refuses it.
  EXPECT_FALSE(stack.ProcessSMS(Deliver("+1", Concat(5, 3, 2) + "b", true), p));
  // A refusal still reports which entry the fragment was meant for.
  EXPECT_EQ(p, first);
  EXPECT_EQ(first->GetStatus(), smspsNotComplete);
  // The refused fragment has left no trace: the right second part completes the message.
  ASSERT_TRUE(stack.ProcessSMS(Deliver("+1", Concat(5, 2, 2) + "b", true), p));
  EXPECT_EQ(p->GetData(), "ab");
  // A complete entry left in the stack: a single message with the same key is refused.
  EXPECT_FALSE(stack.ProcessSMS(Deliver("+1", "//SCK1516050101 other", false), p));
  // Reference 05 leads to the key "+1_05", so the text goes to the existing TUDHProtocol although
  // a TNBS parsed it first.
  EXPECT_EQ(p, first);
  EXPECT_EQ(stack.GetCount(), 1);
}

TEST(SMSProtocolStack, CleanRemovesOldEntries) {
  struct {
    bool keepCompleted;
    std::vector<std::string> left;
  } cases[] = {
      {true, {"+1_01", "+3_03", "+4_04"}},
      {false, {"+3_03", "+4_04"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keepCompleted);
    TSMSProtocolStack stack;
    TSMSProtocol* p = nullptr;
    ASSERT_TRUE(stack.ProcessSMS(Deliver("+1", Concat(1, 1, 1) + "done", true), p));  // old, complete
    // Two hours back, against the limit of one hour used below.
    p->SetStamp(NowUTC() - 2.0 / 24);
    ASSERT_TRUE(stack.ProcessSMS(Deliver("+2", Concat(2, 2, 1) + "half", true), p));  // old, incomplete
    p->SetStamp(NowUTC() - 2.0 / 24);
    ASSERT_TRUE(stack.ProcessSMS(Deliver("+3", Concat(3, 2, 1) + "new", true), p));  // new, incomplete
    // Has no object and so no age; it goes in both cases. Its place between kept entries makes the
    // rebuild close a gap.
    stack.AddObject("stray", nullptr);                                                 // no object
    ASSERT_TRUE(stack.ProcessSMS(Deliver("+4", Concat(4, 1, 1) + "new", true), p));   // new, complete
    stack.CleanSMSProtocols(1.0 / 24, c.keepCompleted);
    std::vector<std::string> left;
    for (int i = 0; i < stack.GetCount(); ++i) left.push_back(stack.Get(i));
    // The comparison includes the order: the kept entries must stay in order of arrival.
    EXPECT_EQ(left, c.left);
    // The index follows: a removed key starts a new entry, a kept one is found.
    EXPECT_EQ(stack.FindProtocol("+2_02"), nullptr);
    EXPECT_NE(stack.FindProtocol("+3_03"), nullptr);
    ASSERT_TRUE(stack.ProcessSMS(Deliver("+2", Concat(2, 2, 2) + "again", true), p));
    // Had the old first half survived, this second part would have completed the message.
    EXPECT_EQ(p->GetStatus(), smspsNotComplete);
  }
}

TEST(SMSProtocolStack, RemoveHandsTheObjectOver) {
  TSMSProtocolStack stack;
  TSMSProtocol* p = nullptr;
  ASSERT_TRUE(stack.ProcessSMS(Deliver("+1", Concat(1, 2, 1) + "a", true), p));
  // A local object is fine here, because an unknown protocol gives null and no ownership is taken.
  TUDHProtocol stranger;
  EXPECT_EQ(stack.RemoveSMSProtocol(&stranger), nullptr);
  EXPECT_EQ(stack.GetCount(), 1);
  // Holding the object until the end of the test also means that the new entry cannot get the same
  // address, so comparing q with p below is meaningful.
  std::unique_ptr<TSMSProtocol> own = stack.RemoveSMSProtocol(p);
  EXPECT_EQ(own.get(), p);
  EXPECT_EQ(stack.GetCount(), 0);
  // The key is free again.
  TSMSProtocol* q = nullptr;
  ASSERT_TRUE(stack.ProcessSMS(Deliver("+1", Concat(1, 2, 2) + "b", true), q));
  EXPECT_NE(q, p);
  // Part 2 alone is incomplete, which shows that part 1 left with the removed object.
  EXPECT_EQ(q->GetStatus(), smspsNotComplete);
}

TEST(SMSProtocolStack, IndexFollowsTheStringListInterface) {
  TSMSProtocolStack stack;
  TSMSProtocol* p = nullptr;
  ASSERT_TRUE(stack.ProcessSMS(Deliver("+1", Concat(1, 2, 1) + "a", true), p));
  // Renamed through the list: the old key starts a new message, the new one finds the entry.
  stack.Put(0, "+9_09");
  EXPECT_EQ(stack.FindProtocol("+9_09"), p);
  EXPECT_EQ(stack.FindProtocol("+1_01"), nullptr);
  // A duplicate key added through the list: the first entry keeps answering.
  auto* other = new TNBS;
  // The list owns the new object from here on.
  stack.AddObject("+9_09", other);
  // The index now counts two entries for this key and leaves the choice to the list, which finds
  // the first.
  EXPECT_EQ(stack.FindProtocol("+9_09"), p);
  // Destroys the first object, so p must not be used after this. The index has to switch to the
  // entry that is left.
  stack.Delete(0);
  EXPECT_EQ(stack.FindProtocol("+9_09"), other);
  stack.Clear();
  EXPECT_EQ(stack.FindProtocol("+9_09"), nullptr);
}

TEST(SMSProtocolStack, RecordsTheCodingForTheText) {
  TSMSProtocolStack stack;
  TSMSProtocol* p = nullptr;
  // UCS2 text has the high octet first: 04 1F is U+041F and 00 61 is the letter a.
  ASSERT_TRUE(stack.ProcessSMS(Deliver("+1", Concat(1, 1, 1) + Bytes({0x04, 0x1F, 0x00, 'a'}), true, 0x08), p));
  EXPECT_EQ(p->GetCoding(), sdcUCS2);
  EXPECT_TRUE(p->IsText());
  EXPECT_EQ(p->GetText(), u"\u041Fa");
  // The user data holds one code per byte: 00 is the at sign, and the escape with 65 is the euro
  // sign.
  ASSERT_TRUE(stack.ProcessSMS(Deliver("+2", Concat(1, 1, 1) + Bytes({0x00, 0x1B, 0x65}), true, 0x00), p));
  EXPECT_EQ(p->GetCoding(), sdcSeptets);
  EXPECT_EQ(p->GetText(), u"@\u20AC");
  ASSERT_TRUE(stack.ProcessSMS(Deliver("+3", Concat(1, 1, 1) + "\x01\x02", true, 0xF5), p));
  EXPECT_EQ(p->GetCoding(), sdcOctets);
  // Octets have no character mapping, so the message does not count as text.
  EXPECT_FALSE(p->IsText());
}

}  // namespace
}  // namespace smskit
