#include "smskit/xsms/ems.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "testing/test_support.h"
#include "smskit/xsms/ems_extended.h"
#include "smskit/xsms/ems_objects.h"
#include "smskit/xsms/udh_protocol.h"

namespace smskit {
namespace {

using test::Bytes;

void AddIE(TUDHProtocol& p, std::uint8_t iei, const std::string& ied) { p.GetIEs().Add(std::make_unique<TIE>(iei, ied)); }

TEST(EMS, FactoryCoversEveryIdentifierAndGetIEIFindsItBack) {
  EXPECT_EQ(TEMSObject::CreateFromIEI(0x09), nullptr);
  EXPECT_EQ(TEMSObject::CreateFromIEI(0x1B), nullptr);
  EXPECT_EQ(TEMSObject::CreateFromIEI(0x00), nullptr);
  for (int iei = kEMSFirstIEI; iei <= kEMSLastIEI; ++iei) {
    auto object = TEMSObject::CreateFromIEI(static_cast<std::uint8_t>(iei));
    ASSERT_NE(object, nullptr) << iei;
    // Siblings (small and large pictures and animations, the two vector graphics) stay apart.
    EXPECT_EQ(object->GetIEI(), iei) << object->ClassName();
    auto again = object->Create();
    EXPECT_EQ(typeid(*again), typeid(*object));
  }
  EXPECT_EQ(TEMSUnknown().GetIEI(), 0);
  EXPECT_EQ(TEMSCompressionControl().GetIEI(), 0x16);
}

TEST(EMS, ReadFromSkipsElementsWithoutAClass) {
  TUDHProtocol p;
  AddIE(p, 0x0A, Bytes({1, 5, 0x10, 0x52}));
  AddIE(p, 0x70, Bytes({1, 2, 3}));
  AddIE(p, 0x11, std::string(33, '\x80'));
  TEMS ems;
  ems.Text = "kept";
  ems.ReadFrom(&p);
  ASSERT_EQ(ems.Objects.GetCount(), 2);
  const auto* format = dynamic_cast<const TEMSTextFormat*>(ems.Objects[0]);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->Len, 5);
  EXPECT_TRUE(format->GetBold());
  const auto* picture = dynamic_cast<const TEMSPictureSmall*>(ems.Objects[1]);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Pos, 0x80);
  EXPECT_EQ(picture->GetImage().GetPixel(0, 0), clBlack);
  EXPECT_EQ(picture->GetImage().GetPixel(1, 0), clWhite);
  EXPECT_EQ(ems.Text, "kept");

  TUDHProtocol none;
  ems.ReadFrom(&none);
  EXPECT_EQ(ems.Objects.GetCount(), 0);
}

TEST(EMS, ExtendedObjectSpansElementsUntilItsLengthHasArrived) {
  TUDHProtocol p;
  // Header announcing 10 octets, carrying 4; then 4 and 2 more; then a new object.
  AddIE(p, 0x14, Bytes({7, 0, 10, 0, 9, 0, 3, 1, 2, 3, 4}));
  AddIE(p, 0x14, Bytes({5, 6, 7, 8}));
  AddIE(p, 0x14, Bytes({9, 10}));
  AddIE(p, 0x14, Bytes({8, 0, 1, 0, 2, 0, 4, 0x55}));
  TEMS ems;
  ems.ReadFrom(&p);
  ASSERT_EQ(ems.Objects.GetCount(), 4);
  const bool headers[] = {true, false, false, true};
  for (int i = 0; i < 4; ++i) {
    const auto* x = dynamic_cast<const TEMSXObject*>(ems.Objects[i]);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->HeaderFlag, headers[i]) << i;
  }
  const auto* first = static_cast<const TEMSXObject*>(ems.Objects[0]);
  EXPECT_EQ(first->Reference, 7);
  EXPECT_EQ(first->DataLength, 10);
  EXPECT_EQ(first->Kind, 9);
  EXPECT_EQ(first->Pos, 3);
  EXPECT_EQ(static_cast<const TEMSXObject*>(ems.Objects[2])->Data, Bytes({9, 10}));
  const auto* last = static_cast<const TEMSXObject*>(ems.Objects[3]);
  EXPECT_EQ(last->Reference, 8);
  EXPECT_EQ(last->Data, Bytes({0x55}));
}

TEST(EMS, WriteToThenReadFromReproducesObjectsAndOrder) {
  TEMS ems;
  auto sound = std::make_unique<TEMSSoundPredef>();
  sound->Pos = 3;
  sound->SoundId = 7;
  ems.Objects.Add(std::move(sound));
  ems.Objects.Add(std::make_unique<TEMSUnknown>());  // never written
  auto picture = std::make_unique<TEMSPictureLarge>();
  picture->Pos = 9;
  TBitmap b(32, 32);
  b.SetPixel(31, 31, clBlack);
  picture->SetImage(b);
  ems.Objects.Add(std::move(picture));
  auto format = std::make_unique<TEMSTextFormat>();
  format->Len = 4;
  format->SetItalic(true);
  ems.Objects.Add(std::move(format));
  ems.Text = "0123456789";

  TUDHProtocol p;
  AddIE(p, 0x0B, Bytes({0, 0}));  // replaced
  ems.WriteTo(&p);
  EXPECT_EQ(p.GetData(), ems.Text);
  ASSERT_EQ(p.GetIEs().GetCount(), 3);
  EXPECT_EQ(p.GetFragmentCount(), 2);  // a 128-octet picture and the text do not share 140 octets

  TEMS back;
  back.ReadFrom(&p);
  ASSERT_EQ(back.Objects.GetCount(), 3);
  for (int i = 0, j = 0; i < ems.Objects.GetCount(); ++i) {
    if (ems.Objects[i]->GetIEI() == 0) continue;
    EXPECT_EQ(back.Objects[j]->GetIEI(), ems.Objects[i]->GetIEI());
    EXPECT_EQ(back.Objects[j]->Encode(), ems.Objects[i]->Encode());
    ++j;
  }

  // The same text again, without objects, still leaves ready fragments.
  TEMS plain;
  plain.Text = ems.Text;
  plain.WriteTo(&p);
  EXPECT_EQ(p.GetFragmentCount(), 1);
  EXPECT_EQ(p.GetIEs().GetCount(), 0);
}

}  // namespace
}  // namespace smskit
