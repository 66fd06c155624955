#include "smskit/xsms/ems_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_support.h"
#include "smskit/connect/errors.h"

namespace smskit {
namespace {

using test::Bytes;

// A bitmap with a diagonal and the top row black, so that rows, columns and bit order show.
TBitmap Pattern(int width, int height) {
  TBitmap b(width, height);
  for (int i = 0; i < std::min(width, height); ++i) b.SetPixel(i, i, clBlack);
  for (int x = 0; x < width; ++x) b.SetPixel(x, 0, clBlack);
  return b;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if ((a.GetPixel(x, y) == clBlack) != (b.GetPixel(x, y) == clBlack)) return false;
  return true;
}

TEST(EMSObjects, TextFormatFieldsShareTheirOctetsBitByBit) {
  TEMSTextFormat f;
  f.SetAlignment(2);
  f.SetBold(true);
  EXPECT_EQ(f.Format, 0x12);
  EXPECT_EQ(f.GetAlignment(), 2);
  f.SetSize(3);
  f.SetStrikeThrough(true);
  f.SetBold(false);
  EXPECT_EQ(f.Format, 0x8E);
  f.SetBackgroundColor(5);
  f.SetForegroundColor(2);
  EXPECT_EQ(f.Color, 0x52);
  f.SetForegroundColor(0x1F);  // masked to four bits
  EXPECT_EQ(f.Color, 0x5F);

  TEMSTextFormat plain;
  plain.Pos = 1;
  plain.Len = 2;
  EXPECT_EQ(plain.Encode(), Bytes({1, 2, 0, 0}));  // always four octets
  plain.Color = 0x33;
  plain.Decode(Bytes({4, 5, 0x20}));  // no colour octet: the colour stays
  EXPECT_EQ(plain.Pos, 4);
  EXPECT_EQ(plain.Len, 5);
  EXPECT_TRUE(plain.GetItalic());
  EXPECT_EQ(plain.Color, 0x33);
}

TEST(EMSObjects, SimpleObjectsTakeThePresentOctets) {
  TEMSSoundPredef s;
  s.Decode(Bytes({3, 9}));
  EXPECT_EQ(s.Encode(), Bytes({3, 9}));
  s.Decode(Bytes({4}));
  EXPECT_EQ(s.SoundId, 9);
  s.Decode("");
  EXPECT_EQ(s.Pos, 4);
  TEMSAnimationPredef a;
  a.Decode(Bytes({1, 14}));
  EXPECT_EQ(a.Encode(), Bytes({1, 14}));
  TEMSUserPrompt u;
  u.Decode(Bytes({3}));
  EXPECT_EQ(u.Encode(), Bytes({3}));
}

TEST(EMSObjects, UserDefinedSoundIsAnIMelodyRecord) {
  TEMSSoundUserDef s;
  s.Pos = 6;
  s.GetRecords().Add("MELODY=c2d2e2");
  const std::string ied = s.Encode();
  EXPECT_EQ(ied, "\x06" "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nMELODY:c2d2e2\r\nEND:IMELODY\r\n");
  TEMSSoundUserDef back;
  back.Decode(ied);
  EXPECT_EQ(back.Pos, 6);
  EXPECT_EQ(back.GetRecords().GetValue("MELODY"), "c2d2e2");
  EXPECT_EQ(back.Encode(), ied);
  // A text the records refuse fails the decoding; a lone position leaves the melody.
  EXPECT_THROW(back.Decode("\x01" "BEGIN:VCARD\r\nEND:VCARD\r\n"), EGSMError);
  TEMSSoundUserDef kept;
  kept.Decode("\x02");
  EXPECT_EQ(kept.Pos, 2);
  EXPECT_EQ(kept.GetRecords().GetKind(), "IMELODY");
}

TEST(EMSObjects, FixedPicturesKeepTheirSize) {
  TEMSPictureSmall small;
  small.SetImage(Pattern(20, 10));  // cut to 16 wide, filled up to 16 high
  EXPECT_EQ(small.GetWidth(), 16);
  EXPECT_EQ(small.GetHeight(), 16);
  EXPECT_EQ(small.GetImage().GetPixel(15, 0), clBlack);
  EXPECT_EQ(small.GetImage().GetPixel(9, 9), clBlack);
  EXPECT_EQ(small.GetImage().GetPixel(12, 12), clWhite);
  small.SetWidth(3);
  EXPECT_EQ(small.GetWidth(), 16);

  TEMSPictureLarge large;
  large.Pos = 2;
  large.ImportFromImage(Pattern(40, 40));
  const std::string ied = large.Encode();
  ASSERT_EQ(ied.size(), 129u);
  EXPECT_EQ(ied.substr(0, 6), Bytes({2, 0xFF, 0xFF, 0xFF, 0xFF, 0x40}));  // row 0 black, then (1,1)
  TEMSPictureLarge back;
  back.Decode(ied);
  EXPECT_TRUE(SamePixels(back.GetImage(), large.GetImage()));
  EXPECT_TRUE(back.GetImage().GetMonochrome());
}

TEST(EMSObjects, VariablePicturePadsToWholeOctets) {
  TEMSPictureVariable v;
  v.Pos = 7;
  v.SetImage(Pattern(10, 3));
  const std::string ied = v.Encode();
  EXPECT_EQ(ied, Bytes({7, 2, 3, 0xFF, 0xC0, 0x40, 0x00, 0x20, 0x00}));
  TEMSPictureVariable back;
  back.Decode(ied);
  EXPECT_EQ(back.GetWidth(), 16);
  EXPECT_EQ(back.GetHeight(), 3);
  EXPECT_EQ(back.GetImage().GetPixel(9, 0), clBlack);
  EXPECT_EQ(back.GetImage().GetPixel(10, 0), clWhite);

  // Fewer than three octets keep the image; data shorter than promised reads as far as it goes.
  back.Decode(Bytes({1, 2}));
  EXPECT_EQ(back.GetHeight(), 3);
  EXPECT_EQ(back.Pos, 1);
  back.Decode(Bytes({0, 255, 255, 0xFF}));
  EXPECT_EQ(back.GetWidth(), 2040);
  EXPECT_EQ(back.GetHeight(), 255);
  EXPECT_EQ(back.GetImage().GetPixel(7, 0), clBlack);
  EXPECT_EQ(back.GetImage().GetPixel(8, 0), clWhite);
  EXPECT_EQ(back.GetImage().GetPixel(2039, 254), clWhite);
}

TEST(EMSObjects, AnimationsCarryFourFramesOnFreshOctets) {
  struct Case {
    const char* name;
    std::unique_ptr<TEMSAnimation> animation;
    int side;
    std::size_t size;
  } cases[] = {{"large", std::make_unique<TEMSAnimationLarge>(), 16, 129},
               {"small", std::make_unique<TEMSAnimationSmall>(), 8, 33}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEMSAnimation& a = *c.animation;
    TBitmap strip(4 * c.side, c.side);
    for (int i = 0; i < 4; ++i) strip.SetPixel(i * c.side + i, i, clBlack);  // frame i+1: pixel (i, i)
    a.ImportFromImage(strip);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(a.GetImage(i).GetPixel(i - 1, i - 1), clBlack);
    const std::string ied = a.Encode();
    EXPECT_EQ(ied.size(), c.size);
    auto back = a.Create();
    back->Decode(ied);
    TBitmap out;
    static_cast<TEMSAnimation&>(*back).ExportToImage(out);
    EXPECT_EQ(out.GetWidth(), 4 * c.side);
    EXPECT_EQ(out.GetHeight(), c.side);
    EXPECT_TRUE(SamePixels(out, strip));
    a.SetWidth(40);
    EXPECT_EQ(a.GetWidth(), c.side);
  }
  TEMSAnimationSmall a;
  for (int bad : {0, 5}) {
    try {
      a.GetImage(bad);
      ADD_FAILURE() << bad;
    } catch (const EGSMError& e) {
      EXPECT_STREQ(e.what(), "Index out of range");
    }
  }
  EXPECT_THROW(a.SetImage(5, TBitmap(8, 8)), EGSMError);
}

TEST(EMSObjects, PixelsOutsideTheImageAndPastTheDataAreWhite) {
  TBitmap b(3, 1);
  b.Fill(clBlack);
  b.SetPixel(1, 0, 0x010000);  // not exactly black
  EXPECT_EQ(EncodePixels(b, 5, 2), Bytes({0xA0, 0x00}));
  TBitmap d;
  EXPECT_EQ(DecodePixels(Bytes({0xFF}), d, 4, 4), 1u);
  EXPECT_EQ(d.GetPixel(3, 1), clBlack);
  EXPECT_EQ(d.GetPixel(0, 2), clWhite);
}

}  // namespace
}  // namespace smskit
