#include "smskit/xsms/ems_objects.h"

#include <algorithm>
#include <array>

#include "smskit/gsm/gsm_error.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {

namespace {

void ReadOctet(std::string_view s, std::size_t i, std::uint8_t& value) {
  if (s.size() > i) value = static_cast<std::uint8_t>(s[i]);
}

// Variable pictures: at most 255 octets wide and 255 rows high.
constexpr int kMaxVariableOctets = 255;
constexpr int kMaxVariableHeight = 255;

}  // namespace

std::string EncodePixels(const TBitmap& image, int width, int height) {
  const std::size_t bits = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
  std::string out((bits + 7) / 8, '\0');
  const int w = std::min(width, image.GetWidth());
  const int h = std::min(height, image.GetHeight());
  for (int y = 0; y < h; ++y) {
    const TColor* row = image.ScanLine(y);
    std::size_t bit = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < w; ++x, ++bit)
      if ((row[x] & 0xFFFFFF) == clBlack) out[bit / 8] = static_cast<char>(out[bit / 8] | (0x80 >> (bit % 8)));
  }
  return out;
}

std::size_t DecodePixels(std::string_view data, TBitmap& image, int width, int height) {
  if (!image.GetMonochrome()) image.SetMonochrome(true);
  image.SetSize(width, height);
  width = image.GetWidth();
  height = image.GetHeight();
  const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t used = std::min(data.size(), (bits + 7) / 8);
  if (width % 8 == 0) {
    // Rows of whole octets (every fixed size): eight pixels an octet from a table, every one written.
    static const auto kPixels = [] {
      std::array<std::array<TColor, 8>, 256> t{};
      for (unsigned octet = 0; octet < 256; ++octet)
        for (unsigned k = 0; k < 8; ++k) t[octet][k] = (octet << k) & 0x80 ? clBlack : clWhite;
      return t;
    }();
    const std::size_t perRow = static_cast<std::size_t>(width) / 8;
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
      TColor* row = image.ScanLine(y);
      for (std::size_t o = 0; o < perRow; ++o, ++i) {
        const auto& eight = kPixels[i < used ? static_cast<std::uint8_t>(data[i]) : 0];
        std::copy(eight.begin(), eight.end(), row + o * 8);
      }
    }
    return used;
  }
  image.Fill(clWhite);
  const std::size_t available = std::min(bits, used * 8);
  // Row and column kept as the bits go: no division a pixel.
  TColor* row = available > 0 ? image.ScanLine(0) : nullptr;
  int x = 0, y = 0;
  for (std::size_t i = 0, bit = 0; i < used; ++i) {
    const auto octet = static_cast<std::uint8_t>(data[i]);
    for (int b = 7; b >= 0 && bit < available; --b, ++bit) {
      if (octet >> b & 1) row[x] = clBlack;
      if (++x == width) {
        x = 0;
        if (++y < height) row = image.ScanLine(y);
      }
    }
  }
  return used;
}

// --- text format, predefined objects, user prompt

std::string TEMSTextFormat::Encode() const {
  return {static_cast<char>(Pos), static_cast<char>(Len), static_cast<char>(Format), static_cast<char>(Color)};
}

void TEMSTextFormat::Decode(std::string_view ied) {
  TEMSPosObject::Decode(ied);
  ReadOctet(ied, 1, Len);
  ReadOctet(ied, 2, Format);
  ReadOctet(ied, 3, Color);
}

std::string TEMSSoundPredef::Encode() const { return {static_cast<char>(Pos), static_cast<char>(SoundId)}; }

void TEMSSoundPredef::Decode(std::string_view ied) {
  TEMSPosObject::Decode(ied);
  ReadOctet(ied, 1, SoundId);
}

std::string TEMSAnimationPredef::Encode() const {
  return {static_cast<char>(Pos), static_cast<char>(AnimationId)};
}

void TEMSAnimationPredef::Decode(std::string_view ied) {
  TEMSPosObject::Decode(ied);
  ReadOctet(ied, 1, AnimationId);
}

void TEMSUserPrompt::Decode(std::string_view ied) { ReadOctet(ied, 0, ObjectCount); }

TEMSSoundUserDef::TEMSSoundUserDef() {
  records_.SetKind("IMELODY");
  records_.Add("VERSION=1.2");
  records_.Add("FORMAT=CLASS1.0");
  records_.SetFoldingLength(75);
}

std::string TEMSSoundUserDef::Encode() const { return TEMSPosObject::Encode() + records_.GetData(); }

void TEMSSoundUserDef::Decode(std::string_view ied) {
  TEMSPosObject::Decode(ied);
  if (ied.size() > 1) records_.SetData(ied.substr(1));
}

// --- pictures

TEMSPicture::TEMSPicture(int side) : side_(side) {
  image_.SetMonochrome(true);
  ApplyLimits();
}

void TEMSPicture::ApplyLimits() {
  if (side_ > 0) image_.SetSize(side_, side_);
}

void TEMSPicture::SetImage(const TBitmap& image) {
  image_.Assign(image);
  ApplyLimits();
}

void TEMSPicture::SetWidth(int value) {
  image_.SetWidth(value);
  ApplyLimits();
}

void TEMSPicture::SetHeight(int value) {
  image_.SetHeight(value);
  ApplyLimits();
}

void TEMSPicture::ImportFromImage(const TBitmap& image) {
  image_.Fill(clWhite);
  const TRect area = Bounds(0, 0, GetWidth(), GetHeight());
  image_.CopyRect(area, image, area);
}

std::string TEMSPicture::Encode() const {
  std::string out = TEMSPosObject::Encode();
  int width = GetWidth();
  const int height = std::min(GetHeight(), kMaxVariableHeight);
  if (side_ == 0) {
    const int octets = std::min((width + 7) / 8, kMaxVariableOctets);
    out += static_cast<char>(octets);
    out += static_cast<char>(height);
    width = octets * 8;
  }
  out += EncodePixels(image_, width, height);
  return out;
}

void TEMSPicture::Decode(std::string_view ied) {
  TEMSPosObject::Decode(ied);
  if (side_ > 0) {
    DecodePixels(ied.empty() ? ied : ied.substr(1), image_, side_, side_);
    return;
  }
  if (ied.size() < 3) return;
  DecodePixels(ied.substr(3), image_, static_cast<std::uint8_t>(ied[1]) * 8, static_cast<std::uint8_t>(ied[2]));
}

// --- animations

TEMSAnimation::TEMSAnimation(int side) : side_(side) {
  for (TBitmap& frame : frames_) frame.SetMonochrome(true);
  ApplyLimits();
}

void TEMSAnimation::ApplyLimits() {
  for (TBitmap& frame : frames_) frame.SetSize(side_, side_);
}

void TEMSAnimation::CheckImageIndex(int index) {
  if (index < 1 || index > kFrames) GSMErrorFmt(sEMSIndexOutOfRange);
}

const TBitmap& TEMSAnimation::GetImage(int index) const {
  CheckImageIndex(index);
  return frames_[static_cast<std::size_t>(index - 1)];
}

void TEMSAnimation::SetImage(int index, const TBitmap& image) {
  CheckImageIndex(index);
  frames_[static_cast<std::size_t>(index - 1)].Assign(image);
  ApplyLimits();
}

void TEMSAnimation::SetWidth(int value) {
  for (TBitmap& frame : frames_) frame.SetWidth(value);
  ApplyLimits();
}

void TEMSAnimation::SetHeight(int value) {
  for (TBitmap& frame : frames_) frame.SetHeight(value);
  ApplyLimits();
}

void TEMSAnimation::ImportFromImage(const TBitmap& strip) {
  const int w = GetWidth(), h = GetHeight();
  for (int i = 0; i < kFrames; ++i) {
    frames_[static_cast<std::size_t>(i)].Fill(clWhite);
    frames_[static_cast<std::size_t>(i)].CopyRect(Bounds(0, 0, w, h), strip, Bounds(i * w, 0, w, h));
  }
}

void TEMSAnimation::ExportToImage(TBitmap& strip) const {
  const int w = GetWidth(), h = GetHeight();
  strip.SetSize(kFrames * w, h);
  for (int i = 0; i < kFrames; ++i)
    strip.CopyRect(Bounds(i * w, 0, w, h), frames_[static_cast<std::size_t>(i)], Bounds(0, 0, w, h));
}

std::string TEMSAnimation::Encode() const {
  std::string out = TEMSPosObject::Encode();
  for (const TBitmap& frame : frames_) out += EncodePixels(frame, GetWidth(), GetHeight());
  return out;
}

void TEMSAnimation::Decode(std::string_view ied) {
  TEMSPosObject::Decode(ied);
  const int w = GetWidth(), h = GetHeight();
  std::string_view data = ied.empty() ? ied : ied.substr(1);
  for (TBitmap& frame : frames_) data.remove_prefix(DecodePixels(data, frame, w, h));
}

}  // namespace smskit
