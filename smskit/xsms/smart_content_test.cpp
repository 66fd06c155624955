/*
 * Round trips for smart content: objects are encoded into submits, replayed as deliveries through
 * a TSMSProtocolStack, and compared with what ContentOf returns. Deliver builds the received
 * message from user data, header flag and coding; Receive feeds a whole set of submits through it.
 * Text headers and a broken payload are handed to the stack directly, since CreateContentSubmits
 * does not produce them.
 */
#include "smskit/xsms/smart_content.h"

#include <gtest/gtest.h>

#include "smskit/connect/helpers.h"
#include "smskit/xsms/mime_directory.h"
#include "smskit/xsms/ota_bitmap.h"
#include "smskit/xsms/protocol_stack.h"
#include "smskit/xsms/ringing_tone.h"
#include "smskit/xsms/smart_message_ports.h"
#include "testing/error_text.h"
#include "testing/test_support.h"

namespace smskit {
namespace smart_content_test {

using test::Bytes;
using test::GSMErrorOf;

TSMSDeliver Deliver(const std::string& ud, bool udh, std::uint8_t dcs) {
  TSMSDeliver d;
  d.OA = "+4917012345";
  d.DCS = dcs;
  d.UD = ud;
  d.SetPDUTypeBit(kBitUDHI, udh);
  return d;
}

// Hands the submits, as delivered, to a reassembly stack and returns the content of the message.
std::unique_ptr<TSmartMessage> Receive(const std::vector<std::unique_ptr<TSMSSubmit>>& submits) {
  TSMSProtocolStack stack;
  TSMSProtocol* p = nullptr;
  for (const auto& s : submits) EXPECT_TRUE(stack.ProcessSMS(Deliver(s->UD, s->HasUDH(), s->DCS), p));
  if (p == nullptr || p->GetStatus() != smspsOK) return nullptr;
  return ContentOf(*stack.RemoveSMSProtocol(p));
}

TEST(SmartContent, ALogoTravelsInTwoMessagesAndArrivesAsALogo) {
  TSMOperatorLogo logo;
  logo.SetMCC(234);
  logo.SetMNC(15);
  logo.SetWidth(72);
  logo.SetHeight(14);
  logo.SizeImages();
  for (int x = 0; x < 72; x += 3) logo.GetImage(0)->SetPixel(x, x % 14, clBlack);
  const auto submits = CreateContentSubmits("+4411", logo, 0, 0x42);
  // The 7-octet port header brings 135 octets to 142, above the 140 that one message holds.
  ASSERT_EQ(submits.size(), 2u);  // 135 octets
  for (const auto& s : submits) {
    EXPECT_EQ(s->DA, "+4411");
    EXPECT_EQ(s->DCS, 0x04);
    EXPECT_TRUE(s->HasUDH());
    EXPECT_LE(s->UD.size(), 140u);
  }
  // 0B counts the 11 header octets after it; 0x1582 is port 5506, and the last three octets are
  // reference 0x42, 2 parts, part 1.
  EXPECT_EQ(submits[0]->UD.substr(0, 12), Bytes({0x0B, 0x05, 0x04, 0x15, 0x82, 0x00, 0x00, 0x00, 0x03, 0x42, 0x02, 0x01}));
  auto content = Receive(submits);
  auto* back = dynamic_cast<TSMOperatorLogo*>(content.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetMCC(), 234);
  EXPECT_EQ(back->GetMNC(), 15);
  EXPECT_EQ(back->Encode(), logo.Encode());
}

TEST(SmartContent, OneMessageToThePortOfTheClassOrAGivenOne) {
  TSMRingingTone tone;
  tone.SetRTTTL("Tune:d=4,o=5,b=100:8c,8e,g,2c6");
  auto submits = CreateContentSubmits("+1", tone);
  ASSERT_EQ(submits.size(), 1u);
  // 0x1581 is port 5505; a single message has no concatenation element.
  EXPECT_EQ(submits[0]->UD, Bytes({0x06, 0x05, 0x04, 0x15, 0x81, 0x00, 0x00}) + tone.Encode());
  auto content = Receive(submits);
  ASSERT_NE(dynamic_cast<TSMRingingTone*>(content.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TSMRingingTone&>(*content).GetRTTTL(), tone.GetRTTTL());

  TSMvCard card;
  card.Records.Add("N=Doe");
  submits = CreateContentSubmits("+1", card, 226, kFreshReference, 0x10);
  // 226 (E2) and 16 (10) both fit in one octet, so the 8-bit port element is written and the
  // header shrinks to 4 octets after its length.
  EXPECT_EQ(submits[0]->UD.substr(0, 5), Bytes({0x04, 0x04, 0x02, 0xE2, 0x10}));
  content = Receive(submits);
  ASSERT_NE(dynamic_cast<TSMvCard*>(content.get()), nullptr);

  EXPECT_EQ(GSMErrorOf([] { CreateContentSubmits("+1", TSMTextISO()); }), "No destination port for TSMTextISO");
}

TEST(SmartContent, TextHeadersCarryRecordsAndHexadecimalPayloads) {
  TSMRingingTone tone;
  tone.SetRTTTL("x::c,d");
  struct TCase {
    const char* name;
    std::string ud;
    const char* className;
  };
  // Coding 0x00 makes these payloads text. The digits after //SCKL hold the destination port
  // first: 23F4 is 9204, 1581 is 5505 and 04D2 is 1234, which no content class claims.
  const TCase cases[] = {
      {"a card as text", "//SCKL23F40000 BEGIN:VCARD\r\nN:Doe\r\nEND:VCARD\r\n", "TSMvCard"},
      {"a tone as hexadecimal digits", "//SCKL15810000 " + Bin2Hex(tone.Encode()), "TSMRingingTone"},
      {"a port without content", "//SCKL04D20000 hello", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSMSProtocolStack stack;
    TSMSProtocol* p = nullptr;
    ASSERT_TRUE(stack.ProcessSMS(Deliver(c.ud, false, 0x00), p));
    auto content = ContentOf(*p);
    EXPECT_EQ(content ? content->ClassName() : "", c.className);
    if (auto* t = dynamic_cast<TSMRingingTone*>(content.get())) {
      EXPECT_EQ(t->GetRTTTL(), tone.GetRTTTL());
    }
  }
}

TEST(SmartContent, BadContentIsTheContentsError) {
  TSMSProtocolStack stack;
  TSMSProtocol* p = nullptr;
  // The header is valid and complete, so the stack accepts the message; only decoding the payload
  // 31 32 at port 5506 fails, inside ContentOf.
  ASSERT_TRUE(stack.ProcessSMS(Deliver(Bytes({0x06, 0x05, 0x04, 0x15, 0x82, 0x00, 0x00, 0x31, 0x32}), true, 0x04), p));
  EXPECT_EQ(GSMErrorOf([&] { ContentOf(*p); }), "Unsupported or bad logo format");
}

}  // namespace smart_content_test
}  // namespace smskit
