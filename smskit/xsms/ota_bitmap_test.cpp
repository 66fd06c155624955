#include "smskit/xsms/ota_bitmap.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/error_text.h"
#include "testing/test_support.h"

namespace smskit {
namespace ota_bitmap_test {

using test::Bytes;
using test::GSMErrorOf;

// Octets of a recognisable picture: no two rows alike.
std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 37 + 11) & 0xFF);
  return s;
}

bool Black(const TBitmap& b, int x, int y) { return b.GetPixel(x, y) == clBlack; }

TEST(OTABitmap, NewBitmapEncodesAnEmptyPicture) {
  TSMOTABitmap b;
  EXPECT_EQ(b.GetImageCount(), 1);
  EXPECT_EQ(b.Encode(), Bytes({0x00, 0x00, 0x00, 0x01}));
}

TEST(OTABitmap, OneFrameOf72By14RoundTrips) {
  const std::string payload = Bytes({0x00, 0x48, 0x0E, 0x01}) + Pattern(126);
  TSMOTABitmap b;
  b.Decode(payload);
  ASSERT_EQ(b.GetImageCount(), 1);
  EXPECT_EQ(b.GetWidth(), 72);
  EXPECT_EQ(b.GetHeight(), 14);
  const TBitmap& image = *b.GetImage(0);
  EXPECT_EQ(image.GetWidth(), 72);
  EXPECT_TRUE(image.GetMonochrome());
  // Row by row, most significant bit first: octet 0 is 0x0B = 00001011.
  EXPECT_FALSE(Black(image, 0, 0));
  EXPECT_TRUE(Black(image, 4, 0));
  EXPECT_TRUE(Black(image, 7, 0));
  // Octet 9 (0x6E = 01101110) starts row 1.
  EXPECT_FALSE(Black(image, 0, 1));
  EXPECT_TRUE(Black(image, 1, 1));
  EXPECT_EQ(b.Encode(), payload);
  EXPECT_EQ(b.GetRawData(), "");
}

TEST(OTABitmap, FramesAreOctetAlignedAndTheHeaderIsKept) {
  // Three frames of 3 x 3 (9 bits, two octets each), two info fields, raw data kept.
  const std::string payload = Bytes({0xA2, 0x05, 0x03, 0x03, 0x01, 0xFF, 0x80, 0x00, 0x00, 0xAA, 0x80});
  TSMOTABitmap b;
  b.Decode(payload);
  EXPECT_EQ(b.GetInfoFieldCount(), 2);
  EXPECT_EQ(b.GetAnimatedImageCount(), 2);
  EXPECT_EQ(b.GetRawData(), payload);
  EXPECT_TRUE(Black(*b.GetImage(0), 2, 2));
  EXPECT_FALSE(Black(*b.GetImage(1), 0, 0));
  EXPECT_TRUE(Black(*b.GetImage(2), 0, 0));
  EXPECT_FALSE(Black(*b.GetImage(2), 1, 0));
  EXPECT_TRUE(Black(*b.GetImage(2), 2, 2));
  EXPECT_EQ(b.Encode(), payload);
}

TEST(OTABitmap, HeaderFollowsSizeCountAndFields) {
  TSMOTABitmap b;
  b.SetWidth(300);
  EXPECT_EQ(b.GetInfoFields(0), 0x10);
  b.SetHeight(2);
  b.SizeImages();
  b.GetImage(0)->SetPixel(299, 1, clBlack);
  const std::string out = b.Encode();
  EXPECT_EQ(out.substr(0, 6), Bytes({0x10, 0x01, 0x2C, 0x00, 0x02, 0x01}));
  EXPECT_EQ(out.size(), 6u + 75u);
  EXPECT_EQ(out.back(), '\x01');
  TSMOTABitmap back;
  back.Decode(out);
  EXPECT_EQ(back.GetWidth(), 300);
  EXPECT_TRUE(Black(*back.GetImage(0), 299, 1));

  TSMOTABitmap c;
  c.SetAnimatedImageCount(3);
  EXPECT_EQ(c.GetImageCount(), 4);
  EXPECT_EQ(c.GetInfoFields(0) & 0x0F, 3);
  c.SetAnimatedImageCount(20);
  EXPECT_EQ(c.GetImageCount(), 16);
  c.SetInfoFieldCount(2);
  EXPECT_EQ(c.GetInfoFields(0), 0x8F);
  EXPECT_EQ(c.GetInfoFields(1), 0x00);
  EXPECT_EQ(c.GetInfoFields(5), 0x00);
  c.SetInfoFields(1, 0x80);  // the last field never says another follows
  EXPECT_EQ(c.GetInfoFields(1), 0x00);
  c.SetInfoFields(0, 0x21);
  EXPECT_EQ(c.GetImageCount(), 2);
  EXPECT_EQ(c.GetInfoFields(0), 0xA1);
  EXPECT_EQ(GSMErrorOf([&] { c.SetInfoFieldCount(0); }), "Info field count must be graeter than zero");
  EXPECT_EQ(GSMErrorOf([&] { c.SetInfoFields(2, 0); }), "Infofield index out of range");
  EXPECT_EQ(GSMErrorOf([&] { c.GetImage(2); }), "Bitmap index out of range");
  EXPECT_EQ(GSMErrorOf([&] { c.SetImage(-1, TBitmap()); }), "Bitmap index out of range");
}

TEST(OTABitmap, OnlyExactBlackIsASetPixel) {
  TSMOTABitmap b;
  b.SetWidth(8);
  b.SetHeight(1);
  TBitmap colour(6, 1);  // narrower than the picture: the rest is white
  const TColor colours[] = {clBlack, 0x000001, 0x010000, clBlack, 0x808080, clBlack};
  for (int x = 0; x < 6; ++x) colour.SetPixel(x, 0, colours[x]);
  b.SetImage(0, colour);
  EXPECT_EQ(b.Encode().back(), '\x94');
}

TEST(OTABitmap, RefusesWhatItCannotRead) {
  struct TCase {
    const char* name;
    std::string payload;
    const char* error;
  };
  const TCase cases[] = {
      {"empty", "", "OTA bitmap header cut short"},
      {"info fields never end", Bytes({0x80, 0x80}), "OTA bitmap header cut short"},
      {"no depth", Bytes({0x00, 0x48, 0x0E}), "OTA bitmap header cut short"},
      {"compression", Bytes({0x40, 0x01, 0x01, 0x01, 0x00}), "Compression not supported"},
      {"depth 2", Bytes({0x00, 0x01, 0x01, 0x02, 0x00}), "Depth (<> 1) not suported"},
      {"frame cut short", Bytes({0x00, 0x48, 0x0E, 0x01}) + Pattern(125),
       "OTA bitmap too short: 1 frames of 72x14 need 126 octets, 125 left"},
      {"more frames than octets", Bytes({0x0F, 0x08, 0x08, 0x01}) + Pattern(64),
       "OTA bitmap too short: 16 frames of 8x8 need 128 octets, 64 left"},
      {"a huge header over a few octets", Bytes({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00}),
       "OTA bitmap too short: 1 frames of 65535x65535 need 536854529 octets, 1 left"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSMOTABitmap b;
    b.SetWidth(5);
    EXPECT_EQ(GSMErrorOf([&] { b.Decode(c.payload); }), c.error);
    EXPECT_EQ(b.GetWidth(), 5);  // unchanged
  }
  TSMOTABitmap b;
  b.SetInfoFields(0, 0x40);
  EXPECT_EQ(GSMErrorOf([&] { b.Encode(); }), "Compression not supported");
  b.SetInfoFields(0, 0);
  b.SetDepth(2);
  EXPECT_EQ(GSMErrorOf([&] { b.Encode(); }), "Depth (<> 1) not suported");
}

TEST(OTABitmap, ExportsAndImportsTheFramesAsOneStrip) {
  TSMOTABitmap b;
  b.SetWidth(4);
  b.SetHeight(2);
  b.SetAnimatedImageCount(2);
  b.SizeImages();
  for (int i = 0; i < 3; ++i) b.GetImage(i)->SetPixel(i, i % 2, clBlack);
  TBitmap strip(12, 2);
  strip.SetPixel(3, 1, clBlack);  // white in frame 0: exporting overwrites it
  b.ExportToImage(strip);
  EXPECT_EQ(strip.GetWidth(), 12);
  EXPECT_EQ(strip.GetHeight(), 2);
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 2; ++y)
      EXPECT_EQ(Black(strip, x, y), (x == 0 && y == 0) || (x == 5 && y == 1) || (x == 10 && y == 0)) << x << "," << y;

  TSMOTABitmap c;
  c.SetWidth(4);
  c.SetHeight(2);
  c.SetAnimatedImageCount(2);
  c.SizeImages();
  c.ImportFromImage(strip);
  EXPECT_EQ(c.Encode(), b.Encode());
}

TEST(CLIIcon, PrefixAndBareLayout) {
  const std::string bitmap = Bytes({0x00, 0x08, 0x01, 0x01, 0x81});
  TSMCLIIcon icon;
  icon.Decode("0" + bitmap);
  EXPECT_EQ(icon.GetWidth(), 8);
  EXPECT_TRUE(Black(*icon.GetImage(0), 7, 0));
  EXPECT_EQ(icon.Encode(), "0" + bitmap);
  TSMCLIIcon bare;
  bare.Decode(bitmap);
  EXPECT_EQ(bare.Encode(), "0" + bitmap);
  for (const std::string& bad : {std::string(), "1" + bitmap, std::string("0")}) {
    TSMCLIIcon i;
    EXPECT_NE(GSMErrorOf([&] { i.Decode(bad); }), "no error");
  }
  TSMCLIIcon i;
  EXPECT_EQ(GSMErrorOf([&] { i.Decode("1" + bitmap); }), "Unsupported or bad CLI format");
}

TEST(OperatorLogo, WritesTheCodesWithTheVersion) {
  const std::string bitmap = Bytes({0x00, 0x48, 0x0E, 0x01}) + Pattern(126);
  TSMOperatorLogo logo;
  logo.SetMCC(234);
  logo.SetMNC(15);
  logo.Decode(Bytes({0x30, 0x32, 0xF4, 0x51, 0x0A}) + bitmap);
  EXPECT_EQ(logo.GetMCC(), 234);
  EXPECT_EQ(logo.GetMNC(), 15);
  EXPECT_EQ(logo.Encode(), Bytes({0x30, 0x32, 0xF4, 0x51, 0x0A}) + bitmap);

  struct TCodes {
    std::uint16_t mcc;
    std::uint8_t mnc;
    std::string octets;
  };
  const TCodes codes[] = {
      {234, 1, Bytes({0x32, 0xF4, 0x10})},
      {262, 23, Bytes({0x62, 0xF2, 0x32})},
      {5, 0, Bytes({0xF5, 0xFF, 0x00})},
      {1234, 99, Bytes({0x21, 0x43, 0x99})},
  };
  for (const TCodes& c : codes) {
    SCOPED_TRACE(c.mcc);
    logo.SetMCC(c.mcc);
    logo.SetMNC(c.mnc);
    const std::string out = logo.Encode();
    EXPECT_EQ(out.substr(1, 3), c.octets);
    TSMOperatorLogo back;
    back.Decode(out);
    EXPECT_EQ(back.GetMCC(), c.mcc);
    EXPECT_EQ(back.GetMNC(), c.mnc);
  }
  logo.SetMNC(100);
  EXPECT_EQ(GSMErrorOf([&] { logo.Encode(); }), "Logo network out of range (MCC 1234, MNC 100)");
}

TEST(OperatorLogo, ReadsTheLayoutWithoutVersion) {
  const std::string bitmap = Bytes({0x00, 0x48, 0x0E, 0x01}) + Pattern(126);
  TSMOperatorLogo logo;
  logo.Decode(Bytes({0x32, 0xF4, 0x51}) + bitmap);
  EXPECT_EQ(logo.GetMCC(), 234);
  EXPECT_EQ(logo.GetMNC(), 15);
  EXPECT_EQ(logo.GetWidth(), 72);
  for (const std::string& bad : {Bytes({0x32, 0xF4, 0x51}) + bitmap.substr(0, 129),  // one short
                                 Bytes({0x30, 0x32, 0xF4, 0x51, 0x0B}) + bitmap, std::string("0")}) {
    TSMOperatorLogo l;
    EXPECT_EQ(GSMErrorOf([&] { l.Decode(bad); }), "Unsupported or bad logo format");
  }
  // The version layout with its bitmap cut short is the bitmap's error, and changes nothing.
  EXPECT_NE(GSMErrorOf([&] { logo.Decode(Bytes({0x30, 0x62, 0xF2, 0x32, 0x0A}) + bitmap.substr(0, 40)); }),
            "no error");
  EXPECT_EQ(logo.GetMCC(), 234);
}

}  // namespace ota_bitmap_test
}  // namespace smskit
