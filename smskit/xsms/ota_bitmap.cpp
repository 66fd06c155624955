#include "smskit/xsms/ota_bitmap.h"

#include <algorithm>

#include "smskit/gsm/gsm_error.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {
namespace {

constexpr std::uint8_t kMoreFields = 0x80;
constexpr std::uint8_t kCompression = 0x40;
constexpr std::uint8_t kKeepRawData = 0x20;
constexpr std::uint8_t kWideSize = 0x10;
constexpr std::uint8_t kImageCountMask = 0x0F;
constexpr std::int32_t kMaxSize = 0xFFFF;

std::uint8_t At(std::string_view data, std::size_t i) { return static_cast<std::uint8_t>(data[i]); }

std::int64_t FrameOctets(std::int64_t width, std::int64_t height) { return (width * height + 7) / 8; }

void DecodeFrame(std::string_view bits, TBitmap& image, int width, int height) {
  image.SetMonochrome(true);
  image.SetSize(width, height);
  std::size_t n = 0;
  for (int y = 0; y < height; ++y) {
    TColor* row = image.ScanLine(y);
    for (int x = 0; x < width; ++x, ++n) row[x] = (At(bits, n / 8) & (0x80 >> (n % 8))) != 0 ? clBlack : clWhite;
  }
}

void EncodeFrame(std::string& out, const TBitmap& image, int width, int height) {
  std::uint8_t octet = 0;
  int used = 0;
  // Pixels outside the image are white.
  const int w = std::min(width, image.GetWidth()), h = std::min(height, image.GetHeight());
  for (int y = 0; y < height; ++y) {
    const TColor* row = y < h ? image.ScanLine(y) : nullptr;
    for (int x = 0; x < width; ++x) {
      const bool black = row != nullptr && x < w && row[x] == clBlack;
      octet = static_cast<std::uint8_t>(octet << 1 | (black ? 1 : 0));
      if (++used == 8) {
        out.push_back(static_cast<char>(octet));
        octet = 0;
        used = 0;
      }
    }
  }
  if (used > 0) out.push_back(static_cast<char>(octet << (8 - used)));
}

}  // namespace

TSMOTABitmap::TSMOTABitmap() : infoFields_(1, '\0') { images_.push_back(std::make_unique<TBitmap>()); }

void TSMOTABitmap::SetInfoFieldCount(std::uint8_t count) {
  if (count == 0) GSMErrorFmt(sOTAInfoFieldCount);
  infoFields_.resize(count, '\0');
  AdjustInfoFields();
}

std::uint8_t TSMOTABitmap::GetInfoFields(int index) const {
  return index >= 0 && index < GetInfoFieldCount() ? At(infoFields_, static_cast<std::size_t>(index)) : 0;
}

void TSMOTABitmap::SetInfoFields(int index, std::uint8_t value) {
  if (index < 0 || index >= GetInfoFieldCount()) GSMErrorFmt(sOTAInfoFieldIndex);
  infoFields_[static_cast<std::size_t>(index)] = static_cast<char>(value);
  if (index == 0) AdjustImages((value & kImageCountMask) + 1);
  AdjustInfoFields();
}

void TSMOTABitmap::SetWidth(std::int32_t value) {
  width_ = value;
  AdjustInfoFields();
}

void TSMOTABitmap::SetHeight(std::int32_t value) {
  height_ = value;
  AdjustInfoFields();
}

void TSMOTABitmap::SetAnimatedImageCount(int count) {
  AdjustImages(std::clamp(count, 0, kMaxImages - 1) + 1);
}

TBitmap* TSMOTABitmap::GetImage(int index) const {
  if (index < 0 || index >= GetImageCount()) GSMErrorFmt(sOTABitmapIndex);
  return images_[static_cast<std::size_t>(index)].get();
}

void TSMOTABitmap::SetImage(int index, const TBitmap& bitmap) { GetImage(index)->Assign(bitmap); }

void TSMOTABitmap::AdjustImages(int count) {
  count = std::clamp(count, 1, kMaxImages);
  images_.resize(static_cast<std::size_t>(std::min(count, GetImageCount())));
  while (GetImageCount() < count) images_.push_back(std::make_unique<TBitmap>());
  AdjustInfoFields();
}

void TSMOTABitmap::SizeImages() {
  for (auto& image : images_) {
    image->SetMonochrome(true);
    image->SetSize(width_, height_);
  }
}

void TSMOTABitmap::AdjustInfoFields() {
  std::uint8_t first = At(infoFields_, 0);
  first = static_cast<std::uint8_t>((first & 0xE0) | (GetAnimatedImageCount() & kImageCountMask));
  if (width_ > 255 || height_ > 255) first |= kWideSize;
  infoFields_[0] = static_cast<char>(first);
  for (std::size_t i = 0; i < infoFields_.size(); ++i) {
    const std::uint8_t more = i + 1 < infoFields_.size() ? kMoreFields : 0;
    infoFields_[i] = static_cast<char>((At(infoFields_, i) & ~kMoreFields) | more);
  }
}

void TSMOTABitmap::CheckSupport() const {
  if ((At(infoFields_, 0) & kCompression) != 0) GSMErrorFmt(sOTACompression);
  if (depth_ != 1) GSMErrorFmt(sOTADepth);
}

std::string TSMOTABitmap::Encode() const {
  CheckSupport();
  if (width_ < 0 || height_ < 0 || width_ > kMaxSize || height_ > kMaxSize)
    GSMErrorFmt(sOTATooLarge, width_, height_);
  std::string out = infoFields_;
  const bool wide = (At(infoFields_, 0) & kWideSize) != 0;
  if (wide) out.push_back(static_cast<char>(width_ >> 8));
  out.push_back(static_cast<char>(width_ & 0xFF));
  if (wide) out.push_back(static_cast<char>(height_ >> 8));
  out.push_back(static_cast<char>(height_ & 0xFF));
  out.push_back(static_cast<char>(depth_));
  out.reserve(out.size() + static_cast<std::size_t>(FrameOctets(width_, height_)) * images_.size());
  for (const auto& image : images_) EncodeFrame(out, *image, width_, height_);
  return out;
}

void TSMOTABitmap::Decode(std::string_view data) { DecodeBitmap(data); }

void TSMOTABitmap::DecodeBitmap(std::string_view data) {
  std::size_t pos = 0;
  auto next = [&]() -> std::uint8_t {
    if (pos >= data.size()) GSMErrorFmt(sOTAHeaderTruncated);
    return At(data, pos++);
  };
  std::string infoFields;
  do infoFields.push_back(static_cast<char>(next()));
  while ((At(infoFields, infoFields.size() - 1) & kMoreFields) != 0);
  const std::uint8_t first = At(infoFields, 0);
  const bool wide = (first & kWideSize) != 0;
  std::int32_t width = next();
  if (wide) width = width << 8 | next();
  std::int32_t height = next();
  if (wide) height = height << 8 | next();
  const std::uint8_t depth = next();
  const int count = (first & kImageCountMask) + 1;
  if ((first & kCompression) != 0) GSMErrorFmt(sOTACompression);
  if (depth != 1) GSMErrorFmt(sOTADepth);

  const std::int64_t frame = FrameOctets(width, height);
  const std::int64_t left = static_cast<std::int64_t>(data.size() - pos);
  if (frame * count > left) GSMErrorFmt(sOTATruncated, count, width, height, frame * count, left);
  if (width > TBitmap::kMaxSide || height > TBitmap::kMaxSide || std::int64_t{width} * height > TBitmap::kMaxPixels)
    GSMErrorFmt(sOTATooLarge, width, height);
  std::vector<std::unique_ptr<TBitmap>> images;
  for (int i = 0; i < count; ++i) {
    images.push_back(std::make_unique<TBitmap>());
    DecodeFrame(data.substr(pos, static_cast<std::size_t>(frame)), *images.back(), width, height);
    pos += static_cast<std::size_t>(frame);
  }

  infoFields_ = std::move(infoFields);
  width_ = width;
  height_ = height;
  depth_ = depth;
  images_ = std::move(images);
  rawData_ = (first & kKeepRawData) != 0 ? std::string(data) : std::string();
}

void TSMOTABitmap::ExportToImage(TBitmap& bitmap) const {
  bitmap.SetSize(GetImageCount() * width_, height_);
  bitmap.Fill(clWhite);
  for (int i = 0; i < GetImageCount(); ++i)
    bitmap.CopyRect(Bounds(i * width_, 0, width_, height_), *images_[static_cast<std::size_t>(i)],
                    Bounds(0, 0, width_, height_));
}

void TSMOTABitmap::ImportFromImage(const TBitmap& bitmap) {
  for (int i = 0; i < GetImageCount(); ++i)
    images_[static_cast<std::size_t>(i)]->CopyRect(Bounds(0, 0, width_, height_), bitmap,
                                                   Bounds(i * width_, 0, width_, height_));
}

// Caller-line icon.

std::string TSMCLIIcon::Encode() const { return "0" + TSMOTABitmap::Encode(); }

void TSMCLIIcon::Decode(std::string_view data) {
  if (data.empty() || (data[0] != '0' && data[0] != '\0')) GSMErrorFmt(sCLIFormat);
  // Octet 0 is the first info field of a bare bitmap.
  DecodeBitmap(data[0] == '0' ? data.substr(1) : data);
}

// Operator logo.

namespace {

// Two BCD digits per octet, low nibble first; filler nibbles (10 and above) are skipped.
int ReadBCD(std::string_view octets) {
  int value = 0;
  for (char c : octets) {
    const unsigned octet = static_cast<std::uint8_t>(c);
    for (unsigned digit : {octet & 0x0F, octet >> 4})
      if (digit < 10) value = value * 10 + static_cast<int>(digit);
  }
  return value;
}

}  // namespace

std::string TSMOperatorLogo::Encode() const {
  if (mcc_ > 9999 || mnc_ > 99) GSMErrorFmt(sLogoNetworkRange, mcc_, mnc_);
  // The decimal digits of the MCC, padded with filler nibbles; two per octet, low nibble first.
  const std::string digits = std::to_string(mcc_);
  auto nibble = [&](std::size_t i) -> unsigned { return i < digits.size() ? unsigned(digits[i] - '0') : 0xFu; };
  std::string out = "0";
  for (std::size_t i = 0; i < 4; i += 2) out.push_back(static_cast<char>(nibble(i + 1) << 4 | nibble(i)));
  out.push_back(static_cast<char>((mnc_ % 10) << 4 | mnc_ / 10));
  out.push_back('\x0A');
  return out + TSMOTABitmap::Encode();
}

void TSMOperatorLogo::Decode(std::string_view data) {
  static constexpr std::string_view kBareHeader("\x00\x48\x0E\x01", 4);
  std::string_view codes, bitmap;
  if (data.size() == 133 && data.substr(3, 4) == kBareHeader) {
    codes = data.substr(0, 3);
    bitmap = data.substr(3);
  } else if (data.size() >= 5 && data[0] == '0' && data[4] == '\x0A') {
    codes = data.substr(1, 3);
    bitmap = data.substr(5);
  } else {
    GSMErrorFmt(sLogoFormat);
  }
  DecodeBitmap(bitmap);
  mcc_ = static_cast<std::uint16_t>(ReadBCD(codes.substr(0, 2)));
  mnc_ = static_cast<std::uint8_t>(ReadBCD(codes.substr(2, 1)));
}

}  // namespace smskit
