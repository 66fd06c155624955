#include "smskit/platform/bitmap.h"

#include <gtest/gtest.h>

#include <utility>

#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

// Rows of '#' (black) and '.' (white), or '?' where the bitmap reports no pixel.
std::vector<std::string> Picture(const TBitmap& b, int width, int height) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      TColor c = b.GetPixel(x, y);
      row += c == clBlack ? '#' : c == clWhite ? '.' : c == clInvalid ? '?' : 'o';
    }
    rows.push_back(row);
  }
  return rows;
}

TBitmap FromPicture(const std::vector<std::string>& rows) {
  TBitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) b.SetPixel(x, y, rows[y][x] == '#' ? clBlack : clWhite);
  return b;
}

TEST(Bitmap, PixelsSizeAndMonochrome) {
  TBitmap b;
  EXPECT_TRUE(b.Empty());
  b.SetSize(3, 2);
  EXPECT_EQ(Picture(b, 4, 3), (std::vector<std::string>{"...?", "...?", "????"}));
  b.SetPixel(0, 0, clBlack);
  b.SetPixel(2, 1, 0x123456);
  b.SetPixel(3, 0, clBlack);  // outside: ignored
  b.SetPixel(-1, 0, clBlack);
  EXPECT_EQ(b.GetPixel(2, 1), 0x123456u);
  EXPECT_EQ(b.GetPixel(0, 0), clBlack);

  b.SetMonochrome(true);  // anything but exact black turns white
  EXPECT_EQ(b.GetPixel(2, 1), clWhite);
  b.SetPixel(1, 1, 0x000001);
  EXPECT_EQ(b.GetPixel(1, 1), clWhite);
  b.SetPixel(1, 1, clBlack);

  b.SetSize(2, 3);  // the shared area stays, the new pixels are white
  EXPECT_EQ(Picture(b, 2, 3), (std::vector<std::string>{"#.", ".#", ".."}));
  b.SetWidth(-4);
  EXPECT_TRUE(b.Empty());
  EXPECT_THROW(b.SetSize(65535, 65535), EInvalidGraphic);
  EXPECT_THROW(b.SetSize(TBitmap::kMaxSide + 1, 1), EInvalidGraphic);
}

TEST(Bitmap, CopyRectCopiesWithoutScalingAndClips) {
  // A strip of two 3 x 2 frames, as an animation keeps them side by side.
  TBitmap strip = FromPicture({"#..##.", ".#...#"});
  struct Case {
    TRect dest, source;
    std::vector<std::string> result;  // of a 3 x 2 grey target ('o' = untouched)
  } cases[] = {
      {Bounds(0, 0, 3, 2), Bounds(3, 0, 3, 2), {"##.", "..#"}},   // the second frame
      {Bounds(0, 0, 3, 2), Bounds(0, 0, 6, 2), {"#..", ".#."}},   // common size only
      {Bounds(1, 1, 3, 2), Bounds(0, 0, 3, 2), {"ooo", "o#."}},   // clipped at the target
      {Bounds(0, 0, 3, 2), Bounds(5, 0, 3, 2), {".oo", "#oo"}},   // the source runs out
      {Bounds(-2, 0, 3, 2), Bounds(0, 0, 3, 2), {".oo", ".oo"}},  // only the last column lands
      {Bounds(0, 0, 0, 2), Bounds(0, 0, 3, 2), {"ooo", "ooo"}},
      {Rect(0, 0, 2147483647, 2147483647), Rect(-2147483647, 0, 2147483647, 2), {"ooo", "ooo"}},
  };
  for (const auto& c : cases) {
    TBitmap target(3, 2);
    target.Fill(0x808080);
    target.CopyRect(c.dest, strip, c.source);
    EXPECT_EQ(Picture(target, 3, 2), c.result) << c.dest.Left << "," << c.dest.Top;
  }
  // Within one bitmap the copy reads the pixels as they were.
  TBitmap row = FromPicture({"#.#..."});
  row.CopyRect(Bounds(1, 0, 4, 1), row, Bounds(0, 0, 4, 1));
  EXPECT_EQ(Picture(row, 6, 1), (std::vector<std::string>{"##.#.."}));
}

TEST(Bitmap, ScanLineIsOneRowOfPixels) {
  TBitmap b(3, 2);
  b.ScanLine(1)[2] = clBlack;
  EXPECT_EQ(b.GetPixel(2, 1), clBlack);
  b.SetPixel(0, 1, 0x123456);
  EXPECT_EQ(std::as_const(b).ScanLine(1)[0], 0x123456u);
  EXPECT_THROW(b.ScanLine(2), EInvalidGraphic);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphic);
  TBitmap empty;
  EXPECT_THROW(empty.ScanLine(0), EInvalidGraphic);
}

TEST(Bitmap, AssignCopiesEverything) {
  TBitmap a = FromPicture({"#.", ".#"});
  a.SetMonochrome(true);
  TBitmap b(5, 5);
  b.Assign(a);
  EXPECT_EQ(b.GetWidth(), 2);
  EXPECT_TRUE(b.GetMonochrome());
  EXPECT_EQ(Picture(b, 2, 2), Picture(a, 2, 2));
  b.SetPixel(0, 0, clWhite);
  EXPECT_EQ(a.GetPixel(0, 0), clBlack);
  TComponent other;
  EXPECT_THROW(b.Assign(other), EConvertError);
}

}  // namespace
}  // namespace smskit
