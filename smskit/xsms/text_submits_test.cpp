#include "smskit/xsms/text_submits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "smskit/connect/helpers.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/sms_text.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/protocol_stack.h"

namespace smskit {
namespace {

// What the receiving phone gets: an SMS-DELIVER with the submit's coding and user data.
TSMSDeliver AsDelivered(const TSMSSubmit& submit) {
  TSMSDeliver d;
  d.OA = "+15551234567";
  d.DCS = submit.DCS;
  d.UD = submit.UD;
  // The header octets travel inside UD, so without this bit the receiver would have no sign that
  // they are not text.
  d.SetPDUTypeBit(kBitUDHI, submit.HasUDH());
  return d;
}

// Joins the submits through a stack in the given order; the text of the completed message.
std::u16string Join(const std::vector<std::unique_ptr<TSMSSubmit>>& submits, const std::vector<int>& order) {
  // Each call starts with a fresh stack, so parts left from an earlier order cannot complete a
  // message. The order must name at least one submit, because p is read after the loop.
  TSMSProtocolStack stack;
  TSMSProtocol* p = nullptr;
  for (int i : order) {
    EXPECT_TRUE(stack.ProcessSMS(AsDelivered(*submits[static_cast<std::size_t>(i)]), p));
    if (!p) return u"<refused>";
  }
  if (p->GetStatus() != smspsOK) return u"<incomplete>";
  // The stack gives up ownership here, and done keeps the protocol alive while its text is read.
  std::unique_ptr<TSMSProtocol> done = stack.RemoveSMSProtocol(p);
  return done->GetText();
}

// The letters repeat every 26 characters and 153 is not a multiple of 26, so a second part starts
// with x instead of a, and swapped parts change the joined text.
std::u16string Letters(std::size_t n) {
  std::u16string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char16_t>(u'a' + i % 26);
  return s;
}

TEST(TextSubmits, LongSeptetTextBecomesStandardConcatenatedMessages) {
  const std::u16string text = Letters(400);
  const auto submits = CreateTextSubmits("+4917012345", text, 0x5A);
  ASSERT_EQ(submits.size(), 3u);
  const std::size_t septets[] = {153, 153, 94};
  std::vector<std::unique_ptr<TSMSSubmit>> decoded;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string pdu = submits[i]->GetPDU();
    // SCA 00, FO 41 (SMS-SUBMIT with TP-UDHI), MR 00, DA 0A 81 ... (five octets), PID 00, DCS 00,
    // then TP-UDL: the header's seven septets (six octets and a fill bit) plus the text.
    EXPECT_EQ(pdu.substr(0, 6), "004100");
    EXPECT_EQ(pdu.substr(6, 14), "0A919471103254");
    const std::string octets = Hex2Bin(pdu);
    const std::size_t udl = 1 + 1 + 1 + 7 + 1 + 1;
    EXPECT_EQ(pdu.substr(20, 4), "0000");  // PID, DCS
    EXPECT_EQ(static_cast<std::uint8_t>(octets[udl]), 7 + septets[i]);
    EXPECT_EQ(pdu.substr(2 * (udl + 1), 12), "0500035A030" + std::to_string(i + 1));

    // Our decoder reads the PDU back as part i + 1 of 3.
    std::unique_ptr<TSMS2> back = CreateSMS(nullptr, pdu, sdToNetwork);
    auto* submit = dynamic_cast<TSMSSubmit*>(back.get());
    ASSERT_NE(submit, nullptr);
    EXPECT_TRUE(submit->HasUDH());
    EXPECT_EQ(submit->DCS, 0x00);
    EXPECT_EQ(submit->DA, "+4917012345");
    ASSERT_EQ(submit->UD.size(), 6 + septets[i]);
    EXPECT_EQ(submit->UD.substr(0, 6), std::string("\x05\x00\x03\x5A\x03", 5) + static_cast<char>(i + 1));
    back.release();
    decoded.emplace_back(submit);
  }
  // The stack joins the decoded parts in every order.
  std::vector<int> order = {0, 1, 2};
  do {
    EXPECT_EQ(Join(decoded, order), text);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(TextSubmits, UCS2TextOfHundredCharactersTakesTwoParts) {
  std::u16string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char16_t>(u'\u0410' + i % 32);  // Cyrillic
  const auto submits = CreateTextSubmits("+4917012345", text);
  ASSERT_EQ(submits.size(), 2u);
  EXPECT_EQ(submits[0]->DCS, 0x08);
  EXPECT_EQ(submits[0]->UD.size(), 6u + 134u);  // 67 characters
  EXPECT_EQ(submits[1]->UD.size(), 6u + 66u);   // 33 characters
  EXPECT_EQ(submits[0]->UD[3], submits[1]->UD[3]);  // one reference
  // Through the PDU text and back, then joined in both orders.
  std::vector<std::unique_ptr<TSMSSubmit>> decoded;
  for (const auto& s : submits) {
    std::unique_ptr<TSMS2> back = CreateSMS(nullptr, s->GetPDU(), sdToNetwork);
    decoded.emplace_back(dynamic_cast<TSMSSubmit*>(back.release()));
    ASSERT_NE(decoded.back(), nullptr);
  }
  EXPECT_EQ(Join(decoded, {0, 1}), text);
  EXPECT_EQ(Join(decoded, {1, 0}), text);
}

TEST(TextSubmits, ChoosesCodingAndSplitsAtTheLimits) {
  const std::u16string euro = u"\u20AC";
  // A message without a header holds 160 septets or 70 UCS-2 characters, so the cases sit on both
  // sides of these limits. One character outside the alphabet moves the whole text to UCS-2.
  struct {
    const char* name;
    std::u16string text;
    std::uint8_t dcs;
    std::size_t parts;
  } cases[] = {
      {"empty", u"", 0x00, 1},
      {"160 septets", Letters(160), 0x00, 1},
      {"161 septets", Letters(161), 0x00, 2},
      {"extension characters count twice", std::u16string(80, euro[0]), 0x00, 1},
      {"81 euro signs are 162 septets", std::u16string(81, euro[0]), 0x00, 2},
      {"Greek capitals are in the alphabet", u"\u0394\u03A9\u03A3", 0x00, 1},
      {"a character outside the alphabet", u"za\u017C\u00F3\u0142\u0107", 0x08, 1},
      {"70 UCS-2 characters", std::u16string(70, u'\u017C'), 0x08, 1},
      {"71 UCS-2 characters", std::u16string(71, u'\u017C'), 0x08, 2},
      {"emoji", u"smile \U0001F600", 0x08, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto submits = CreateTextSubmits("123", c.text);
    ASSERT_EQ(submits.size(), c.parts);
    for (const auto& s : submits) {
      EXPECT_EQ(s->DCS, c.dcs);
      EXPECT_EQ(s->HasUDH(), c.parts > 1);
      EXPECT_EQ(s->DA, "123");
    }
    std::vector<int> order(c.parts);
    // Last part first: two parts give the order 1, 0.
    for (std::size_t i = 0; i < c.parts; ++i) order[i] = static_cast<int>(c.parts - 1 - i);
    // A single message carries no header to join by, so only split texts go through the stack.
    if (c.parts > 1) {
      EXPECT_EQ(Join(submits, order), c.text);
    }
  }
}

TEST(TextSubmits, TextModeSendsControlCodesAsUCS2) {
  // In text mode a message without a header carries its GSM codes as they are: a code below 0x20
  // would act on the device's text entry. Headed parts travel as hexadecimal octets.
  struct {
    const char* name;
    std::u16string text;
    std::uint8_t dcs;
    std::size_t parts;
  } cases[] = {
      {"plain text", u"hello", 0x00, 1},
      {"Greek capitals have codes below 0x20", u"\u0394", 0x08, 1},
      {"the escape of the euro sign", u"5 \u20AC", 0x08, 1},
      {"a line end", u"two\nlines", 0x08, 1},
      {"70 characters fit one UCS-2 message", u"\u00DF" + Letters(69), 0x08, 1},
      {"a long text is concatenated 7-bit", u"\u00DF" + Letters(199), 0x00, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto submits = CreateTextSubmits("123", c.text, kFreshReference, tsmTextMode);
    ASSERT_EQ(submits.size(), c.parts);
    EXPECT_EQ(submits[0]->DCS, c.dcs);
    if (c.parts == 1) {
      EXPECT_EQ(UserDataToWide(submits[0]->UD, c.dcs), c.text);
    } else {
      EXPECT_EQ(Join(submits, {1, 0}), c.text);
    }
    EXPECT_EQ(CreateTextSubmits("123", c.text)[0]->DCS, 0x00);  // PDU mode: 7-bit throughout
  }
  EXPECT_THROW(CreateTextSubmits("123", u"\u00DF" + Letters(70), kFreshReference, tsmTextMode), EGSMError);
}

// 200 letters exceed 160 septets, which forces a concatenation header and with it a reference to
// compare.
TEST(TextSubmits, FreshReferencesDiffer) {
  const auto a = CreateTextSubmits("1", Letters(200));
  const auto b = CreateTextSubmits("1", Letters(200));
  EXPECT_NE(a[0]->UD[3], b[0]->UD[3]);
  const auto wide = CreateTextSubmits("1", Letters(200), 0x1234);
  // A reference above 255 takes identifier 08 with four octets of data, the high octet of the
  // reference first. Count and number follow and are not compared here.
  EXPECT_EQ(wide[0]->UD.substr(0, 5), std::string("\x06\x08\x04\x12\x34", 5));
}

}  // namespace
}  // namespace smskit

namespace smskit {
namespace {

// Through PDU hex and our decoder: the text of one received message.
std::u16string ReadBack(const TSMSSubmit& submit) {
  const std::unique_ptr<TSMS2> sms = CreateSMS(nullptr, AsDelivered(submit).GetPDU(), sdFromNetwork);
  const std::size_t header = sms->HasUDH() ? static_cast<std::uint8_t>(sms->UD[0]) + 1u : 0u;
  return UserDataToWide(sms->UD.substr(header), sms->DCS, NationalShiftOfUserData(sms->UD, sms->HasUDH()));
}

std::u16string TurkishText(std::size_t n) {
  const std::u16string words = u"\u015Fe\u011Fer \u0131s\u0131k ";  // şeğer ısık
  std::u16string s;
  while (s.size() < n) s += words;
  return s.substr(0, n);
}

TEST(TextSubmits, NationalTablesWhenTheySaveMessages) {
  const std::u16string turkish = TurkishText(150);
  // Without tables: UCS-2, 67 characters a part.
  EXPECT_EQ(CreateTextSubmits("+100", turkish).size(), 3u);

  const auto one = CreateTextSubmits("+100", turkish, kFreshReference, tsmPDU, {nlTurkish, nlSpanish});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]->DCS, 0x00);
  EXPECT_EQ(Bin2Hex(one[0]->UD.substr(0, 4)), "03250101") << "the Turkish locking shift table";
  EXPECT_EQ(ReadBack(*one[0]), turkish);

  // 155 characters fit one message beside the element; 156 take two, each part with it.
  EXPECT_EQ(CreateTextSubmits("+100", TurkishText(155), kFreshReference, tsmPDU, {nlTurkish}).size(), 1u);
  const auto two = CreateTextSubmits("+100", TurkishText(400), 7, tsmPDU, {nlTurkish});
  ASSERT_EQ(two.size(), 3u);
  for (const auto& part : two) EXPECT_EQ(NationalShiftOfUserData(part->UD, part->HasUDH()), (TNationalShift{nlTurkish, nlNone}));
  EXPECT_EQ(Join(two, {2, 0, 1}), TurkishText(400));

  // Text mode never uses them; a text the default alphabet holds needs none.
  EXPECT_EQ(CreateTextSubmits("+100", turkish, kFreshReference, tsmTextMode, {nlTurkish})[0]->DCS, 0x08);
  EXPECT_FALSE(CreateTextSubmits("+100", u"plain", kFreshReference, tsmPDU, {nlTurkish})[0]->HasUDH());
  // A table that saves no message is not used: two characters outside the alphabet, UCS-2 fits.
  EXPECT_EQ(CreateTextSubmits("+100", u"\u015F\u011F", kFreshReference, tsmPDU, {nlTurkish})[0]->DCS, 0x08);
}

// An escape is never parted from its character, and the part's room counts the element.
TEST(TextSubmits, NationalTextIsCutBetweenCharacters) {
  std::u16string text;
  for (int i = 0; i < 200; ++i) text += i % 2 ? u"\u00E7" : u"\u015F";  // ç ş
  const auto parts = CreateTextSubmits("+100", text, 9, tsmPDU, {nlTurkish});
  for (const auto& part : parts) {
    const std::size_t header = static_cast<std::uint8_t>(part->UD[0]) + 1u;
    EXPECT_NE(part->UD.back(), '\x1B') << "no part ends in an escape";
    EXPECT_LE(part->UD.size() - header + (header * 8 + 6) / 7, 160u);
  }
  EXPECT_EQ(Join(parts, {0, 1}), text);
}

}  // namespace
}  // namespace smskit
