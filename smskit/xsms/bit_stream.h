// Bit fields of any width in a byte string, most significant bit first: the reader and writer of
// the smart messaging ringing tone format, whose fields are aligned to octets only where it asks
// for filler bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "smskit/platform/classes.h"

namespace smskit {

class TBitStream : public TObject {
 public:
  const std::string& GetData() const { return data_; }
  // Replaces the octets and positions at octet 1, bit 0; Unicode is not changed.
  void SetData(std::string_view value);

  // The current octet, counted from 1, and the bit inside it (0 = mask 0x80).
  std::int32_t GetOctetPosition() const { return octet_; }
  std::uint8_t GetBitPosition() const { return bit_; }

  // The text mode of the ringing tone codec: titles are 16-bit characters while it is set.
  bool Unicode = false;

  // Reading past the end raises EGSMError "Read beyond end of bit stream"; the position is then
  // at the end of the data.
  bool GetBit();
  // Count (0 to 32) bits, the first read ending up as the most significant of the result.
  std::uint32_t GetBits(std::uint8_t count);
  // True when every octet is consumed and no partial octet is open.
  bool GetEOF() const { return octet_ > static_cast<std::int32_t>(data_.size()); }
  // Forward: skips bits by reading them. Backward: before octet 1 raises like a read past the end.
  void Move(std::int32_t delta);

  // Writing past the end appends a zero octet whenever a new octet is started; existing octets
  // are overwritten bit by bit.
  void PutBit(bool value);
  // Bits count-1 down to 0 of value; higher bits are ignored.
  void PutBits(std::uint32_t value, std::uint8_t count);
  // Zero bits, or reads, up to the next octet boundary (nothing when on one).
  void PutFillers();
  void SkipFillers();

 private:
  // Bits left from the current position to the end of the data.
  std::int64_t BitsLeft() const;
  [[noreturn]] void RaiseAtEnd();

  std::string data_;
  std::int32_t octet_ = 1;
  std::uint8_t bit_ = 0;
};

}  // namespace smskit
