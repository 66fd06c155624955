// Black-and-white pictures of Nokia Smart Messaging: the OTA bitmap (a header of info fields,
// width, height and depth, then one frame per animation image, row by row, 1 = black) and the
// payloads built on it: the screen saver (the bare bitmap), the caller-line icon ("0" + bitmap)
// and the operator logo (network codes + bitmap). Frames are platform bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "smskit/platform/bitmap.h"
#include "smskit/xsms/smart_message.h"

namespace smskit {

class TSMOTABitmap : public TSmartMessage {
 public:
  static constexpr int kMaxImages = 16;

  // One info field, depth 1, one empty image.
  TSMOTABitmap();

  std::string Encode() const override;
  // Refuses a header that announces more frames or pixels than the payload holds, before any
  // image is made; a failed decode leaves the message unchanged.
  void Decode(std::string_view data) override;

  int GetInfoFieldCount() const { return static_cast<int>(infoFields_.size()); }
  // 0 raises "Info field count must be graeter than zero"; new fields are 0.
  void SetInfoFieldCount(std::uint8_t count);
  // 0 beyond the last field.
  std::uint8_t GetInfoFields(int index) const;
  // Field 0 also sets the number of images (its low 4 bits + 1).
  void SetInfoFields(int index, std::uint8_t value);

  std::int32_t GetWidth() const { return width_; }
  void SetWidth(std::int32_t value);
  std::int32_t GetHeight() const { return height_; }
  void SetHeight(std::int32_t value);
  std::uint8_t GetDepth() const { return depth_; }
  void SetDepth(std::uint8_t value) { depth_ = value; }
  // The whole payload of the last decode when bit 0x20 of the first info field was set.
  const std::string& GetRawData() const { return rawData_; }

  int GetImageCount() const { return static_cast<int>(images_.size()); }
  // Number of images - 1; setting it keeps at most 16 images.
  int GetAnimatedImageCount() const { return GetImageCount() - 1; }
  void SetAnimatedImageCount(int count);
  // Owned by the message. An index outside the images raises "Bitmap index out of range".
  TBitmap* GetImage(int index) const;
  // The image copies the bitmap.
  void SetImage(int index, const TBitmap& bitmap);
  // Removes images from the end or appends empty ones; the count stays between 1 and 16 and the
  // header follows it.
  void AdjustImages(int count);
  // Makes every image a white monochrome Width x Height bitmap (pixels that fit are kept), ready
  // for ImportFromImage.
  void SizeImages();

  // Bit 4 of the first field follows the size, bits 3-0 the number of images; bit 7 marks every
  // field but the last.
  void AdjustInfoFields();
  // "Compression not supported", then "Depth (<> 1) not suported".
  void CheckSupport() const;

  // The frames side by side, frame 0 at the left, in a (images x Width) by Height strip.
  void ExportToImage(TBitmap& bitmap) const;
  // Copies frame i of such a strip into image i; neither sizes nor count change.
  void ImportFromImage(const TBitmap& bitmap);

 protected:
  // Decodes the bitmap at the front of data; the tail after the frames is ignored.
  void DecodeBitmap(std::string_view data);

 private:
  std::string infoFields_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::uint8_t depth_ = 1;
  std::string rawData_;
  std::vector<std::unique_ptr<TBitmap>> images_;
};

// A screen saver or a picture of a multipart message: the bare OTA bitmap.
class TSMScreenSaver : public TSMOTABitmap {};

// A caller-line icon: "0" and the OTA bitmap. A payload starting with octet 0 is read as a bare
// bitmap, as some phones and tools write it.
class TSMCLIIcon : public TSMOTABitmap {
 public:
  std::string Encode() const override;
  void Decode(std::string_view data) override;
};

// An operator logo: the network codes (BCD) and the OTA bitmap. Reads the layout without version
// (MCC, MNC, 72 x 14 bitmap) and the one with version ("0", MCC, MNC, LF, bitmap); writes the
// latter.
class TSMOperatorLogo : public TSMOTABitmap {
 public:
  std::string Encode() const override;
  void Decode(std::string_view data) override;

  std::uint16_t GetMCC() const { return mcc_; }
  // An MCC above 9999 does not fit its two octets: encoding raises EGSMError.
  void SetMCC(std::uint16_t value) { mcc_ = value; }
  std::uint8_t GetMNC() const { return mnc_; }
  // An MNC above 99 does not fit its octet: encoding raises EGSMError.
  void SetMNC(std::uint8_t value) { mnc_ = value; }

 private:
  std::uint16_t mcc_ = 0;
  std::uint8_t mnc_ = 0;
};

}  // namespace smskit
