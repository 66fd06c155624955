// The GSM 03.38 default alphabet (mapped to ISO 8859-1 with the euro sign at the Windows-1252
// position 0x80), septet packing, and the small BCD and bit operations of the TPDU header octets.
//
// GSM text holds one GSM 03.38 code (0-127) per byte; an extension character is the escape 0x1B
// followed by its extension code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace smskit {

// GSM 03.38 §6.2.1: the escape to the extension table.
inline constexpr std::uint8_t kGsmEscape = 0x1B;

// ISO text to GSM text. Characters the alphabet cannot express are dropped.
std::string ISOtoSMS(std::string_view iso);
// GSM text to ISO text. An unlisted extension code reads as a space; a trailing escape yields
// nothing. Bytes of 128 or more are read by their low seven bits, as the packer does.
std::string SMStoISO(std::string_view gsm);

// Packed user data: a count byte (length mod 256) followed by the data. Packed, the count is of
// septets and the octets hold them packed as GSM 03.38 §6.1.2.1.1 prescribes (low seven bits of each
// byte); not packed, the count is of octets and the bytes follow unchanged.
std::string EncodeString(std::string_view s, bool packed);
// Undoes EncodeString. When the count announces more than the data holds, decoding stops at the end
// of the data (only whole septets are returned).
std::string DecodeString(std::string_view d, bool packed);

// Octets taken by `septets` septets that start `fillBits` (0-6) bits into the first octet.
constexpr std::size_t PackedOctets(std::size_t septets, unsigned fillBits = 0) {
  return (septets * 7 + fillBits + 7) / 8;
}
// Packs the low seven bits of each of `count` bytes of `src` into `dst`, starting `fillBits` (0-6)
// bits into dst[0] (those bits are written 0). Writes exactly PackedOctets(count, fillBits) octets.
void PackSeptets(const std::uint8_t* src, std::size_t count, std::uint8_t* dst, unsigned fillBits = 0);
// Unpacks `count` septets from `src`, the first one starting `fillBits` (0-6) bits into src[0],
// one per byte of `dst`. Reads exactly PackedOctets(count, fillBits) octets, which the caller has.
void UnpackSeptets(const std::uint8_t* src, std::size_t count, std::uint8_t* dst, unsigned fillBits = 0);
// Whole septets held by `octets` octets after `fillBits` fill bits.
constexpr std::size_t SeptetsIn(std::size_t octets, unsigned fillBits = 0) {
  return octets * 8 < fillBits ? 0 : (octets * 8 - fillBits) / 7;
}

// Semi-octet swapped BCD as in GSM time stamps: the tens digit in the low nibble (23 gives 0x32).
constexpr std::uint8_t Byte2BCD(std::uint8_t b) {
  return static_cast<std::uint8_t>(((b / 10) & 0x0F) | ((b % 10) << 4));
}
// Nibbles above 9 are not validated: 0x4A gives 104.
constexpr std::uint8_t BCD2Byte(std::uint8_t o) {
  return static_cast<std::uint8_t>((o & 0x0F) * 10 + (o >> 4));
}

constexpr bool GetBit(std::uint8_t b, int n) { return (b >> n) & 1; }
constexpr void SetBit(std::uint8_t& b, int n, bool v) {
  b = static_cast<std::uint8_t>((b & ~(1u << n)) | (static_cast<unsigned>(v) << n));
}
constexpr int Get2Bits(std::uint8_t b, int n) { return (b >> n) & 3; }
constexpr void Set2Bits(std::uint8_t& b, int n, int v) {
  b = static_cast<std::uint8_t>((b & ~(3u << n)) | ((static_cast<unsigned>(v) & 3u) << n));
}

}  // namespace smskit
