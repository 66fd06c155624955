#include "smskit/xsms/ems_submits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "smskit/connect/errors.h"
#include "smskit/xsms/ems_extended.h"
#include "smskit/xsms/ems_objects.h"

namespace smskit {
namespace {

using TSubmits = std::vector<std::unique_ptr<TSMSSubmit>>;

std::u16string Letters(std::size_t n) {
  std::u16string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char16_t>(u'a' + i % 26);
  return s;
}

std::unique_ptr<TEMSTextFormat> Bold() {
  auto f = std::make_unique<TEMSTextFormat>();
  f->SetBold(true);
  return f;
}

template <class T = TEMSPictureLarge>
std::unique_ptr<T> Picture() {
  auto p = std::make_unique<T>();
  const int side = p->GetWidth();
  TBitmap b(side, side);
  for (int i = 0; i < side; ++i) b.SetPixel(i, side - 1 - i, clBlack);
  p->SetImage(b);
  return p;
}

// The parts through their PDU text, in the order given.
TEMSContent ReadBack(const TSubmits& submits, std::vector<std::size_t> order = {}) {
  if (order.empty())
    for (std::size_t i = 0; i < submits.size(); ++i) order.push_back(i);
  std::vector<std::unique_ptr<TSMS2>> parsed;
  std::vector<const TSMS2*> parts;
  for (std::size_t i : order) {
    parsed.push_back(CreateSMS(nullptr, submits[i]->GetPDU(), sdToNetwork));
    parts.push_back(parsed.back().get());
  }
  return ReadEMSContent(parts);
}

TEST(EMSSubmits, ShortContentIsOneMessageWithItsObjects) {
  TEMSContent c;
  c.Text = u"Hi {there}";  // braces are extension characters: two septets, one position
  c.Add(3, Bold(), 7);
  auto sound = std::make_unique<TEMSSoundPredef>();
  sound->SoundId = 3;
  c.Add(10, std::move(sound));
  const TSubmits submits = CreateEMSSubmits("+4912345", c, 9);
  ASSERT_EQ(submits.size(), 1u);
  EXPECT_TRUE(submits[0]->HasUDH());
  EXPECT_EQ(submits[0]->DCS, 0);
  EXPECT_EQ(submits[0]->UD.substr(0, 11), test::Bytes({10, 0x0A, 4, 3, 7, 0x10, 0, 0x0B, 2, 10, 3}));

  const TEMSContent back = ReadBack(submits);
  EXPECT_EQ(back.Text, c.Text);
  ASSERT_EQ(back.Items.size(), 2u);
  EXPECT_EQ(back.Items[0].Position, 3u);
  EXPECT_EQ(back.Items[0].Length, 7u);
  EXPECT_EQ(back.Items[1].Position, 10u);
  EXPECT_EQ(static_cast<const TEMSSoundPredef&>(*back.Items[1].Object).SoundId, 3);

  TEMSContent plain;
  plain.Text = u"plain";
  const TSubmits one = CreateEMSSubmits("1", plain, 9);
  EXPECT_FALSE(one[0]->HasUDH());
  EXPECT_EQ(one[0]->UD, "plain");
}

TEST(EMSSubmits, LongTextCarriesObjectsAcrossBoundaries) {
  TEMSContent c;
  c.Text = Letters(400);
  c.Add(140, Bold(), 30);  // crosses the end of the first message
  c.Add(300, Picture<TEMSPictureSmall>());
  const TSubmits submits = CreateEMSSubmits("+4912345", c, 0x42);
  ASSERT_EQ(submits.size(), 3u);
  for (const auto& s : submits) EXPECT_LE(s->EncodeUD().size(), 141u);

  for (const std::vector<std::size_t>& order : {std::vector<std::size_t>{0, 1, 2}, {2, 0, 1}, {1, 2, 0}}) {
    const TEMSContent back = ReadBack(submits, order);
    EXPECT_EQ(back.Text, c.Text);
    ASSERT_EQ(back.Items.size(), 2u);
    EXPECT_EQ(back.Items[0].Position, 140u);
    EXPECT_EQ(back.Items[0].Length, 30u);
    EXPECT_TRUE(static_cast<const TEMSTextFormat&>(*back.Items[0].Object).GetBold());
    EXPECT_EQ(back.Items[1].Position, 300u);
    EXPECT_EQ(back.Items[1].Object->Encode().substr(1), c.Items[1].Object->Encode().substr(1));
  }
}

TEST(EMSSubmits, AnObjectThatDoesNotFitOpensTheNextMessage) {
  TEMSContent c;
  c.Text = Letters(13);
  auto sound = std::make_unique<TEMSSoundPredef>();
  c.Add(4, std::move(sound));
  c.Add(10, Picture());  // 131 octets leave 3 septets: no room beside ten characters
  const TSubmits submits = CreateEMSSubmits("1", c, 1);
  ASSERT_EQ(submits.size(), 2u);
  const TEMSContent back = ReadBack(submits);
  EXPECT_EQ(back.Text, c.Text);
  ASSERT_EQ(back.Items.size(), 2u);
  EXPECT_EQ(back.Items[0].Position, 4u);
  EXPECT_EQ(back.Items[1].Position, 10u);
  // The picture opens the second message: its position there is 0.
  EXPECT_EQ(submits[1]->UD[1 + 5 + 2], 0);

  TEMSContent tooLarge;
  auto v = std::make_unique<TEMSPictureVariable>();
  v->SetImage(TBitmap(64, 32));  // 256 octets of pixels
  tooLarge.Add(0, std::move(v));
  EXPECT_THROW(CreateEMSSubmits("1", tooLarge, 1), EGSMError);
}

TEST(EMSSubmits, ARunOverTheWholeTextLeavesRoomForLargeObjects) {
  TEMSContent c;
  c.Text = Letters(300);
  c.Add(0, Bold(), 300);
  c.Add(150, Picture());  // 131 octets: beside a run and the concatenation element only in a message of its own
  c.Add(150, Picture());
  const TSubmits submits = CreateEMSSubmits("1", c, 1);
  const TEMSContent back = ReadBack(submits);
  EXPECT_EQ(back.Text, c.Text);
  ASSERT_EQ(back.Items.size(), 3u);
  EXPECT_EQ(back.Items[0].Position, 0u);
  EXPECT_EQ(back.Items[0].Length, 300u);
  EXPECT_EQ(back.Items[1].Position, 150u);
  EXPECT_EQ(back.Items[2].Position, 150u);
}

TEST(EMSSubmits, UCS2TextIsNeverCutInsideASurrogatePair) {
  TEMSContent c;
  c.Text = u"Ω" + Letters(65) + u"\U0001F600" + Letters(40);  // the pair would end past octet 134
  c.Add(66, Bold(), 2);
  const TSubmits submits = CreateEMSSubmits("1", c, 5);
  ASSERT_EQ(submits.size(), 2u);
  EXPECT_EQ(submits[0]->DCS, 0x08);
  const TEMSContent back = ReadBack(submits, {1, 0});
  EXPECT_EQ(back.Text, c.Text);
  ASSERT_EQ(back.Items.size(), 1u);
  EXPECT_EQ(back.Items[0].Position, 66u);
  EXPECT_EQ(back.Items[0].Length, 2u);
}

TEST(EMSSubmits, ExtendedObjectLargerThanAMessageIsSplitAndJoined) {
  TEMSContent c;
  c.Text = Letters(20);
  auto x = std::make_unique<TEMSXObject>();
  x->Reference = 3;
  x->Kind = 9;
  for (int i = 0; i < 300; ++i) x->Data += static_cast<char>(i);
  const std::string data = x->Data;
  c.Add(5, std::move(x));
  const TSubmits submits = CreateEMSSubmits("1", c, 7);
  ASSERT_EQ(submits.size(), 3u);
  const TEMSContent back = ReadBack(submits, {2, 1, 0});
  EXPECT_EQ(back.Text, c.Text);
  ASSERT_EQ(back.Items.size(), 1u);
  const auto& joined = static_cast<const TEMSXObject&>(*back.Items[0].Object);
  EXPECT_EQ(back.Items[0].Position, 5u);
  EXPECT_EQ(joined.DataLength, 300);
  EXPECT_EQ(joined.Kind, 9);
  EXPECT_EQ(joined.Data, data);
}

TEST(EMSSubmits, EachPartIsReadWithItsNationalTables) {
  // Turkish locking shift (element 0x25, language 1): code 0x07 is ı rather than ì; a sound at 1.
  TSMSDeliver d;
  d.DCS = 0;
  d.UD = test::Bytes({7, 0x25, 1, 1, 0x0B, 2, 1, 9, 0x07, 'a'});
  d.SetPDUTypeBit(kBitUDHI, true);
  const TEMSContent c = ReadEMSContent({&d});
  EXPECT_EQ(c.Text, u"ıa");
  ASSERT_EQ(c.Items.size(), 1u);
  EXPECT_EQ(c.Items[0].Position, 1u);
}

TEST(EMSSubmits, PartsOfAnIncompleteOrMixedMessageAreRefused) {
  TEMSContent c;
  c.Text = Letters(200);
  const TSubmits a = CreateEMSSubmits("1", c, 1);
  const TSubmits b = CreateEMSSubmits("1", c, 2);
  ASSERT_EQ(a.size(), 2u);
  std::vector<const TSMS2*> missing{a[0].get()};
  try {
    ReadEMSContent(missing);
    ADD_FAILURE();
  } catch (const EGSMError& e) {
    EXPECT_STREQ(e.what(), "EMS message incomplete: 1 of 2 parts");
  }
  std::vector<const TSMS2*> mixed{a[0].get(), b[1].get()};
  EXPECT_THROW(ReadEMSContent(mixed), EGSMError);
  std::vector<const TSMS2*> twice{a[0].get(), a[0].get()};
  EXPECT_THROW(ReadEMSContent(twice), EGSMError);
  EXPECT_THROW(ReadEMSContent({}), EGSMError);
}

}  // namespace
}  // namespace smskit
