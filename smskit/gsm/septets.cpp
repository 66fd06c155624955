#include "smskit/gsm/septets.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace smskit {

namespace {

// The alphabet: entries 0-127 give the ISO character of each basic GSM code, entry 128 + e the
// ISO character of extension code e. Unlisted extension codes hold a space.
constexpr std::array<std::uint8_t, 256> MakeAlphabet() {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 128; ++i) t[i] = static_cast<std::uint8_t>(i);
  for (int i = 128; i < 256; ++i) t[i] = 0x20;
  // Basic codes whose ISO character differs from the code (GSM 03.38 §6.2.1).
  constexpr std::uint8_t basic[][2] = {
      {0x00, 0x40}, {0x01, 0xA3}, {0x02, 0x24}, {0x03, 0xA5}, {0x04, 0xE8}, {0x05, 0xE9},
      {0x06, 0xF9}, {0x07, 0xEC}, {0x08, 0xF2}, {0x09, 0xC7}, {0x0B, 0xD8}, {0x0C, 0xF8},
      {0x0E, 0xC5}, {0x0F, 0xE5}, {0x10, 0xB7}, {0x11, 0x5F}, {0x12, 0xB7}, {0x13, 0xB7},
      {0x14, 0xB7}, {0x15, 0xB7}, {0x16, 0xB7}, {0x17, 0xB7}, {0x18, 0xB7}, {0x19, 0xB7},
      {0x1A, 0xB7}, {0x1C, 0xC6}, {0x1D, 0xE6}, {0x1E, 0xDF}, {0x1F, 0xC9}, {0x24, 0xA4},
      {0x40, 0xA1}, {0x5B, 0xC4}, {0x5C, 0xD6}, {0x5D, 0xD1}, {0x5E, 0xDC}, {0x5F, 0xA7},
      {0x60, 0xBF}, {0x7B, 0xE4}, {0x7C, 0xF6}, {0x7D, 0xF1}, {0x7E, 0xFC}, {0x7F, 0xE0},
  };
  for (const auto& e : basic) t[e[0]] = e[1];
  // The extension table (GSM 03.38 §6.2.1.1); 0x65 is the euro sign, kept at 0x80 of Windows-1252.
  constexpr std::uint8_t extension[][2] = {
      {0x0A, 0x0C}, {0x14, 0x5E}, {0x28, 0x7B}, {0x29, 0x7D}, {0x2F, 0x5C},
      {0x3C, 0x5B}, {0x3D, 0x7E}, {0x3E, 0x5D}, {0x40, 0x7C}, {0x65, 0x80},
  };
  for (const auto& e : extension) t[128 + e[0]] = e[1];
  return t;
}
constexpr std::array<std::uint8_t, 256> kAlphabet = MakeAlphabet();

// The reverse: for each ISO byte the index of its first entry in the alphabet (so a space is the
// basic 0x20, the middle dot 0x10, the at sign 0x00), or kNoCode.
constexpr std::uint16_t kNoCode = 0xFFFF;
constexpr std::array<std::uint16_t, 256> MakeReverse() {
  std::array<std::uint16_t, 256> r{};
  for (auto& v : r) v = kNoCode;
  for (int i = 255; i >= 0; --i) r[kAlphabet[i]] = static_cast<std::uint16_t>(i);
  return r;
}
constexpr std::array<std::uint16_t, 256> kReverse = MakeReverse();

// The reverse as one octet per ISO byte: the basic code, or kNotBasic for a character that needs
// an escape or has no code (those take the slower path).
constexpr std::uint8_t kNotBasic = 0x80;
constexpr std::array<std::uint8_t, 256> MakeBasicCodes() {
  std::array<std::uint8_t, 256> b{};
  for (int c = 0; c < 256; ++c)
    b[c] = kReverse[c] < 128 ? static_cast<std::uint8_t>(kReverse[c]) : kNotBasic;
  return b;
}
constexpr std::array<std::uint8_t, 256> kBasicCode = MakeBasicCodes();

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;  // little-endian hosts only; see the static_assert below
}

}  // namespace

static_assert(std::endian::native == std::endian::little, "septet block packing assumes little-endian");

std::string ISOtoSMS(std::string_view iso) {
  // Common case first: every character is a basic code, one code per character.
  std::string out(iso.size(), '\0');
  char* d = out.data();
  const auto* src = reinterpret_cast<const std::uint8_t*>(iso.data());
  const std::uint8_t* table = kBasicCode.data();
  std::size_t i = 0;
  for (; i + 8 <= iso.size(); i += 8) {  // eight lookups, one test, one store
    std::uint8_t codes[8];
    std::uint8_t flags = 0;
    for (unsigned k = 0; k < 8; ++k) flags |= codes[k] = table[src[i + k]];
    if (flags & kNotBasic) break;
    std::memcpy(d + i, codes, 8);
  }
  for (; i < iso.size(); ++i) {
    std::uint8_t code = table[src[i]];
    if (code & kNotBasic) break;
    d[i] = static_cast<char>(code);
  }
  if (i == iso.size()) return out;
  // Extension characters take two codes and characters outside the table none.
  std::size_t n = i;
  for (std::size_t j = i; j < iso.size(); ++j) {
    std::uint16_t code = kReverse[static_cast<unsigned char>(iso[j])];
    n += code == kNoCode ? 0 : (code >= 128 ? 2 : 1);
  }
  out.resize(n);
  d = out.data() + i;
  for (; i < iso.size(); ++i) {
    std::uint16_t code = kReverse[static_cast<unsigned char>(iso[i])];
    if (code == kNoCode) continue;
    if (code >= 128) {
      *d++ = static_cast<char>(kGsmEscape);
      *d++ = static_cast<char>(code - 128);
    } else {
      *d++ = static_cast<char>(code);
    }
  }
  return out;
}

std::string SMStoISO(std::string_view gsm) {
  std::string out(gsm.size(), '\0');
  char* d = out.data();
  const auto* src = reinterpret_cast<const std::uint8_t*>(gsm.data());
  // Without an escape every code is one character: a plain table lookup.
  if (std::memchr(src, kGsmEscape, gsm.size()) == nullptr) {
    auto* __restrict dst = reinterpret_cast<std::uint8_t*>(d);
    const std::uint8_t* table = kAlphabet.data();
    std::size_t i = 0;
    for (; i + 8 <= gsm.size(); i += 8) {  // eight lookups, one store
      std::uint64_t v = 0;
      for (unsigned k = 0; k < 8; ++k) v |= static_cast<std::uint64_t>(table[src[i + k] & 0x7F]) << (8 * k);
      std::memcpy(dst + i, &v, 8);
    }
    for (; i < gsm.size(); ++i) dst[i] = table[src[i] & 0x7F];
    return out;
  }
  char* start = d;
  bool escaped = false;
  for (std::size_t i = 0; i < gsm.size(); ++i) {
    std::uint8_t c = src[i] & 0x7F;
    if (c == kGsmEscape) {
      escaped = true;
    } else {
      *d++ = static_cast<char>(kAlphabet[escaped ? 128 + c : c]);
      escaped = false;
    }
  }
  out.resize(static_cast<std::size_t>(d - start));
  return out;
}

void PackSeptets(const std::uint8_t* src, std::size_t count, std::uint8_t* dst, unsigned fillBits) {
  std::size_t i = 0;
  if (fillBits == 0) {
    // Eight septets fill exactly seven octets.
    for (; i + 8 <= count; i += 8, src += 8, dst += 7) {
      std::uint64_t v = Load64(src) & 0x7F7F7F7F7F7F7F7FULL;
      std::uint64_t p = (v & 0x7F) | ((v >> 1) & (0x7FULL << 7)) | ((v >> 2) & (0x7FULL << 14)) |
                        ((v >> 3) & (0x7FULL << 21)) | ((v >> 4) & (0x7FULL << 28)) |
                        ((v >> 5) & (0x7FULL << 35)) | ((v >> 6) & (0x7FULL << 42)) |
                        ((v >> 7) & (0x7FULL << 49));
      std::memcpy(dst, &p, 7);
    }
  }
  std::uint32_t acc = 0;
  unsigned bits = fillBits;
  for (; i < count; ++i) {
    acc |= static_cast<std::uint32_t>(*src++ & 0x7F) << bits;
    bits += 7;
    if (bits >= 8) {
      *dst++ = static_cast<std::uint8_t>(acc);
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) *dst = static_cast<std::uint8_t>(acc);
}

void UnpackSeptets(const std::uint8_t* src, std::size_t count, std::uint8_t* dst, unsigned fillBits) {
  std::size_t i = 0;
  if (fillBits == 0) {
    // Seven octets hold eight septets; load eight only while the eighth is still ours.
    // Each block reads eight octets and consumes seven; the last block's eighth octet must exist.
    const std::size_t octets = PackedOctets(count);
    const std::size_t blocks = std::min(count / 8, octets >= 8 ? (octets - 8) / 7 + 1 : 0);
    for (std::size_t b = 0; b < blocks; ++b, src += 7, dst += 8) {
      std::uint64_t v = Load64(src);
      std::uint64_t u = (v & 0x7F) | ((v << 1) & (0x7FULL << 8)) | ((v << 2) & (0x7FULL << 16)) |
                        ((v << 3) & (0x7FULL << 24)) | ((v << 4) & (0x7FULL << 32)) |
                        ((v << 5) & (0x7FULL << 40)) | ((v << 6) & (0x7FULL << 48)) |
                        ((v << 7) & (0x7FULL << 56));
      std::memcpy(dst, &u, 8);
    }
    i = blocks * 8;
  }
  std::uint32_t acc = 0;
  unsigned bits = 0;
  if (fillBits != 0) {
    acc = *src++ >> fillBits;
    bits = 8 - fillBits;
  }
  for (; i < count; ++i) {
    if (bits < 7) {
      acc |= static_cast<std::uint32_t>(*src++) << bits;
      bits += 8;
    }
    *dst++ = static_cast<std::uint8_t>(acc & 0x7F);
    acc >>= 7;
    bits -= 7;
  }
}

std::string EncodeString(std::string_view s, bool packed) {
  if (!packed) {
    std::string out;
    out.reserve(s.size() + 1);
    out.push_back(static_cast<char>(s.size() & 0xFF));
    out.append(s);
    return out;
  }
  std::string out(1 + PackedOctets(s.size()), '\0');
  out[0] = static_cast<char>(s.size() & 0xFF);
  PackSeptets(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(),
              reinterpret_cast<std::uint8_t*>(out.data() + 1));
  return out;
}

std::string DecodeString(std::string_view d, bool packed) {
  if (d.empty()) return {};
  std::size_t n = static_cast<std::uint8_t>(d[0]);
  std::string_view data = d.substr(1);
  if (!packed) return std::string(data.substr(0, n));
  if (n > SeptetsIn(data.size())) n = SeptetsIn(data.size());
  std::string out(n, '\0');
  UnpackSeptets(reinterpret_cast<const std::uint8_t*>(data.data()), n,
                reinterpret_cast<std::uint8_t*>(out.data()));
  return out;
}

}  // namespace smskit
