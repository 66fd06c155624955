// The basic EMS elements of 3GPP TS 23.040 §9.2.3.24.10.1: text formatting, predefined sounds and
// animations, user-defined sounds (iMelody), the user prompt indicator, black-and-white pictures
// of fixed and variable size, and four-frame animations. Pictures and frames are monochrome
// bitmaps, one bit a pixel on the air, the first pixel in the most significant bit, black = 1.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "smskit/platform/bitmap.h"
#include "smskit/xsms/directory_records.h"
#include "smskit/xsms/ems.h"

namespace smskit {

// Text formatting (0x0A): Pos, Len, format octet, colour octet.
class TEMSTextFormat : public TEMSPosObject {
 public:
  // Bit positions of the fields in the format octet and the colour octet.
  static constexpr int kAlignment = 0, kSize = 2, kBold = 4, kItalic = 5, kUnderlined = 6, kStrikeThrough = 7;
  static constexpr int kForeground = 0, kBackground = 4;

  std::uint8_t GetLen() const { return Len; }
  void SetLen(std::uint8_t value) { Len = value; }

  // Two bits, one bit or four bits at bit position `index`.
  std::uint8_t GetFormatByte(int index) const { return (Format >> index) & 3; }
  bool GetFormatBool(int index) const { return (Format >> index) & 1; }
  std::uint8_t GetColor(int index) const { return (Color >> index) & 15; }
  void SetFormatByte(int index, std::uint8_t value) { Put(Format, index, 3, value); }
  void SetFormatBool(int index, bool value) { Put(Format, index, 1, value ? 1 : 0); }
  void SetColor(int index, std::uint8_t value) { Put(Color, index, 15, value); }

  std::uint8_t GetAlignment() const { return GetFormatByte(kAlignment); }
  void SetAlignment(std::uint8_t v) { SetFormatByte(kAlignment, v); }
  std::uint8_t GetSize() const { return GetFormatByte(kSize); }
  void SetSize(std::uint8_t v) { SetFormatByte(kSize, v); }
  bool GetBold() const { return GetFormatBool(kBold); }
  void SetBold(bool v) { SetFormatBool(kBold, v); }
  bool GetItalic() const { return GetFormatBool(kItalic); }
  void SetItalic(bool v) { SetFormatBool(kItalic, v); }
  bool GetUnderlined() const { return GetFormatBool(kUnderlined); }
  void SetUnderlined(bool v) { SetFormatBool(kUnderlined, v); }
  bool GetStrikeThrough() const { return GetFormatBool(kStrikeThrough); }
  void SetStrikeThrough(bool v) { SetFormatBool(kStrikeThrough, v); }
  std::uint8_t GetForegroundColor() const { return GetColor(kForeground); }
  void SetForegroundColor(std::uint8_t v) { SetColor(kForeground, v); }
  std::uint8_t GetBackgroundColor() const { return GetColor(kBackground); }
  void SetBackgroundColor(std::uint8_t v) { SetColor(kBackground, v); }

  // Always four octets.
  std::string Encode() const override;
  void Decode(std::string_view ied) override;
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSTextFormat>(); }

  std::uint8_t Len = 0;
  std::uint8_t Format = 0;
  std::uint8_t Color = 0;

 private:
  static void Put(std::uint8_t& octet, int index, int mask, int value) {
    octet = static_cast<std::uint8_t>((octet & ~(mask << index)) | ((value & mask) << index));
  }
};

// Predefined sound (0x0B): Pos, SoundId.
class TEMSSoundPredef : public TEMSPosObject {
 public:
  std::string Encode() const override;
  void Decode(std::string_view ied) override;
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSSoundPredef>(); }

  std::uint8_t SoundId = 0;
};

// Predefined animation (0x0D): Pos, AnimationId.
class TEMSAnimationPredef : public TEMSPosObject {
 public:
  std::string Encode() const override;
  void Decode(std::string_view ied) override;
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSAnimationPredef>(); }

  std::uint8_t AnimationId = 0;
};

// User-defined sound (0x0C): Pos, then an iMelody text (BEGIN:IMELODY ... END:IMELODY) kept as
// directory records.
class TEMSSoundUserDef : public TEMSPosObject {
 public:
  TEMSSoundUserDef();

  TDirectoryRecords& GetRecords() { return records_; }
  const TDirectoryRecords& GetRecords() const { return records_; }

  std::string Encode() const override;
  // A text the records refuse raises their EGSMError.
  void Decode(std::string_view ied) override;
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSSoundUserDef>(); }

 private:
  TDirectoryRecords records_;
};

// User prompt indicator (0x13): the number of objects that form the prompt. No position.
class TEMSUserPrompt : public TEMSObject {
 public:
  std::string Encode() const override { return std::string(1, static_cast<char>(ObjectCount)); }
  void Decode(std::string_view ied) override;
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSUserPrompt>(); }

  std::uint8_t ObjectCount = 0;
};

// Pixel data: `width` × `height` pixels of `image` row by row, eight to an octet, and back.
// Encoding writes 1 for exactly black; positions outside the image give 0. Decoding makes `image`
// monochrome of that size; pixels past the end of `data` stay white. Returns the octets used.
std::string EncodePixels(const TBitmap& image, int width, int height);
std::size_t DecodePixels(std::string_view data, TBitmap& image, int width, int height);

// Base of the pictures: one owned bitmap, kept within the class's size limits.
class TEMSPicture : public TEMSPosObject {
 public:
  const TBitmap& GetImage() const { return image_; }
  // Copies `image`, then applies the size limits.
  void SetImage(const TBitmap& image);
  int GetWidth() const { return image_.GetWidth(); }
  int GetHeight() const { return image_.GetHeight(); }
  void SetWidth(int value);
  void SetHeight(int value);
  // Copies the top-left area of `image`, of the picture's size, without scaling.
  void ImportFromImage(const TBitmap& image);

  std::string Encode() const override;
  void Decode(std::string_view ied) override;

 protected:
  // Fixed pictures have one size (`side` × `side`); a variable picture passes 0: no limits.
  explicit TEMSPicture(int side);

 private:
  void ApplyLimits();

  TBitmap image_;
  int side_;
};

// Large picture (0x10): 32 × 32.
class TEMSPictureLarge : public TEMSPicture {
 public:
  TEMSPictureLarge() : TEMSPicture(32) {}
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSPictureLarge>(); }
};

// Small picture (0x11): 16 × 16.
class TEMSPictureSmall : public TEMSPicture {
 public:
  TEMSPictureSmall() : TEMSPicture(16) {}
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSPictureSmall>(); }
};

// Variable picture (0x12): Pos, width in octets, height in pixels, pixel data. Element data
// promising more pixels than it holds is read as far as it goes, the rest white; at most
// 2040 × 255 pixels.
class TEMSPictureVariable : public TEMSPicture {
 public:
  TEMSPictureVariable() : TEMSPicture(0) {}
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSPictureVariable>(); }
};

// Base of the animations: four frames of one size, indexes 1 to 4.
class TEMSAnimation : public TEMSPosObject {
 public:
  static constexpr int kFrames = 4;

  // EGSMError "Index out of range" unless 1 <= index <= 4.
  static void CheckImageIndex(int index);
  const TBitmap& GetImage(int index) const;
  void SetImage(int index, const TBitmap& image);
  int GetWidth() const { return frames_[0].GetWidth(); }
  int GetHeight() const { return frames_[0].GetHeight(); }
  void SetWidth(int value);
  void SetHeight(int value);
  // Frame i takes the area from x = (i - 1) × Width of a strip of four frames.
  void ImportFromImage(const TBitmap& strip);
  // Makes `strip` 4 × Width by Height and copies frame i to x = (i - 1) × Width.
  void ExportToImage(TBitmap& strip) const;

  std::string Encode() const override;
  void Decode(std::string_view ied) override;

 protected:
  explicit TEMSAnimation(int side);

 private:
  void ApplyLimits();

  std::array<TBitmap, kFrames> frames_;
  int side_;
};

// Large animation (0x0E): four 16 × 16 frames.
class TEMSAnimationLarge : public TEMSAnimation {
 public:
  TEMSAnimationLarge() : TEMSAnimation(16) {}
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSAnimationLarge>(); }
};

// Small animation (0x0F): four 8 × 8 frames.
class TEMSAnimationSmall : public TEMSAnimation {
 public:
  TEMSAnimationSmall() : TEMSAnimation(8) {}
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSAnimationSmall>(); }
};

}  // namespace smskit
