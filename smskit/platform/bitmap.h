// A bitmap in memory: a width × height grid of colours, with a monochrome mode in which every
// pixel is black or white. No file formats: pictures travel in their own codecs.
#pragma once

#include <cstdint>
#include <vector>

#include "smskit/platform/classes.h"

namespace smskit {

// A colour as 0x00BBGGRR.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
// What GetPixel reports for a position outside the bitmap (not a colour).
inline constexpr TColor clInvalid = 0xFFFFFFFF;

// A rectangle from (Left, Top) up to but not including (Right, Bottom).
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};
inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

class TBitmap : public TPersistent {
 public:
  // Sides above this, or more pixels than kMaxPixels, raise EInvalidGraphic.
  static constexpr int kMaxSide = 32768;
  static constexpr std::int64_t kMaxPixels = 16 * 1024 * 1024;

  TBitmap() = default;
  TBitmap(int width, int height) { SetSize(width, height); }

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  // Keeps the pixels of the area both sizes share; new pixels are white. Negative sides count as 0.
  void SetSize(int width, int height);
  bool Empty() const { return width_ == 0 || height_ == 0; }

  // In monochrome mode a pixel is black only when set to exactly black; every other colour is
  // stored as white. Switching the mode on converts the pixels by the same rule.
  bool GetMonochrome() const { return monochrome_; }
  void SetMonochrome(bool value);

  // clInvalid outside the bitmap.
  TColor GetPixel(int x, int y) const;
  // Ignored outside the bitmap.
  void SetPixel(int x, int y, TColor color);
  void Fill(TColor color);
  // The pixels of row `y`, Width colours from the left, for codecs that read or write a row at a
  // time. Writing through it skips the monochrome rule: a monochrome bitmap takes only clBlack
  // and clWhite there. EInvalidGraphic for a row outside the bitmap.
  TColor* ScanLine(int y);
  const TColor* ScanLine(int y) const;

  // Copies `sourceRect` of `source` to `destRect` of this bitmap, pixel for pixel without
  // scaling: the common size of the two rectangles, from their top-left corners. Pixels that
  // fall outside either bitmap are skipped. `source` may be this bitmap.
  void CopyRect(const TRect& destRect, const TBitmap& source, const TRect& sourceRect);

  // Copies size, mode and pixels of another bitmap.
  void Assign(const TPersistent& source) override;

 private:
  TColor Stored(TColor color) const;

  int width_ = 0;
  int height_ = 0;
  bool monochrome_ = false;
  std::vector<TColor> pixels_;  // row by row from the top
};

}  // namespace smskit
