#include "smskit/platform/bitmap.h"

#include <algorithm>
#include <utility>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"

namespace smskit {

// The top byte is dropped first, so 0xFF000000 counts as black even in monochrome mode.
TColor TBitmap::Stored(TColor color) const {
  color &= 0xFFFFFF;
  if (monochrome_ && color != clBlack) return clWhite;
  return color;
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  // Both limits apply: 8192 x 2048 is exactly kMaxPixels and passes, while 32768 x 32768 has
  // allowed sides but too many pixels.
  if (width > kMaxSide || height > kMaxSide || std::int64_t{width} * height > kMaxPixels)
    throw EInvalidGraphic(Format("Bitmap size %dx%d is too large", width, height));
  // The new grid is filled before any member changes, so a failed allocation leaves the bitmap as
  // it was.
  std::vector<TColor> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), clWhite);
  const int w = std::min(width, width_), h = std::min(height, height_);
  for (int y = 0; y < h; ++y)
    std::copy_n(pixels_.begin() + std::ptrdiff_t{y} * width_, w, pixels.begin() + std::ptrdiff_t{y} * width);
  pixels_.swap(pixels);
  width_ = width;
  height_ = height;
}

void TBitmap::SetMonochrome(bool value) {
  monochrome_ = value;
  if (value)
    for (TColor& c : pixels_) c = Stored(c);
}

TColor TBitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clInvalid;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = Stored(color);
}

void TBitmap::Fill(TColor color) { std::fill(pixels_.begin(), pixels_.end(), Stored(color)); }

const TColor* TBitmap::ScanLine(int y) const {
  if (y < 0 || y >= height_) throw EInvalidGraphic(Format("Scan line %d outside a bitmap of %d rows", y, height_));
  return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

TColor* TBitmap::ScanLine(int y) { return const_cast<TColor*>(std::as_const(*this).ScanLine(y)); }

void TBitmap::CopyRect(const TRect& destRect, const TBitmap& source, const TRect& sourceRect) {
  using std::int64_t;
  // 64-bit arithmetic is needed because the width of a rectangle from -2147483647 to 2147483647
  // does not fit an int.
  const int64_t w = std::min(int64_t{destRect.Right} - destRect.Left, int64_t{sourceRect.Right} - sourceRect.Left);
  const int64_t h = std::min(int64_t{destRect.Bottom} - destRect.Top, int64_t{sourceRect.Bottom} - sourceRect.Top);
  // Offsets inside the copied area whose pixels lie inside both bitmaps.
  const int64_t x0 = std::max({int64_t{0}, -int64_t{destRect.Left}, -int64_t{sourceRect.Left}});
  const int64_t y0 = std::max({int64_t{0}, -int64_t{destRect.Top}, -int64_t{sourceRect.Top}});
  // With a target Left of -2 and a width of 3, x0 is 2 and x1 is at most 3, so only the last
  // column is copied.
  const int64_t x1 = std::min({w, int64_t{width_} - destRect.Left, int64_t{source.width_} - sourceRect.Left});
  const int64_t y1 = std::min({h, int64_t{height_} - destRect.Top, int64_t{source.height_} - sourceRect.Top});
  if (x0 >= x1 || y0 >= y1) return;
  // Through a copy, so that an overlapping copy within one bitmap reads the original pixels.
  std::vector<TColor> area;
  area.reserve(static_cast<std::size_t>((x1 - x0) * (y1 - y0)));
  for (int64_t y = y0; y < y1; ++y)
    for (int64_t x = x0; x < x1; ++x)
      area.push_back(source.GetPixel(static_cast<int>(sourceRect.Left + x), static_cast<int>(sourceRect.Top + y)));
  // This loop must visit the positions in the same order as the one that filled `area`.
  auto c = area.begin();
  for (int64_t y = y0; y < y1; ++y)
    for (int64_t x = x0; x < x1; ++x)
      SetPixel(static_cast<int>(destRect.Left + x), static_cast<int>(destRect.Top + y), *c++);
}

void TBitmap::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TBitmap*>(&source);
  if (other == nullptr) {
    // The base class deals with sources that are not bitmaps, and this bitmap stays unchanged.
    TPersistent::Assign(source);
    return;
  }
  width_ = other->width_;
  height_ = other->height_;
  monochrome_ = other->monochrome_;
  pixels_ = other->pixels_;
}

}  // namespace smskit
