#include "smskit/xsms/bit_stream.h"

#include <algorithm>

#include "smskit/gsm/gsm_error.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {

void TBitStream::SetData(std::string_view value) {
  data_.assign(value);
  octet_ = 1;
  bit_ = 0;
}

std::int64_t TBitStream::BitsLeft() const {
  return (static_cast<std::int64_t>(data_.size()) - (octet_ - 1)) * 8 - bit_;
}

void TBitStream::RaiseAtEnd() {
  octet_ = static_cast<std::int32_t>(data_.size()) + 1;
  bit_ = 0;
  GSMError(LoadMessage(sBitStreamEnd));
}

bool TBitStream::GetBit() {
  if (bit_ == 0 && GetEOF()) RaiseAtEnd();
  const bool value = (static_cast<std::uint8_t>(data_[octet_ - 1]) & (0x80 >> bit_)) != 0;
  if (++bit_ == 8) {
    bit_ = 0;
    ++octet_;
  }
  return value;
}

std::uint32_t TBitStream::GetBits(std::uint8_t count) {
  count = std::min<std::uint8_t>(count, 32);
  if (count > BitsLeft()) RaiseAtEnd();
  // A field is taken from the octets it covers at once (at most five) rather than bit by bit.
  const std::size_t first = static_cast<std::size_t>(octet_ - 1);
  const int octets = (bit_ + count + 7) / 8;
  std::uint64_t window = 0;
  for (int i = 0; i < octets; ++i) window = window << 8 | static_cast<std::uint8_t>(data_[first + static_cast<std::size_t>(i)]);
  const std::uint64_t value = (window >> (octets * 8 - bit_ - count)) & ((std::uint64_t{1} << count) - 1);
  const int to = bit_ + count;
  octet_ += to / 8;
  bit_ = static_cast<std::uint8_t>(to % 8);
  return static_cast<std::uint32_t>(value);
}

void TBitStream::Move(std::int32_t delta) {
  if (delta >= 0) {
    if (delta > BitsLeft()) RaiseAtEnd();
    const std::int64_t to = std::int64_t{octet_ - 1} * 8 + bit_ + delta;
    octet_ = static_cast<std::int32_t>(to / 8 + 1);
    bit_ = static_cast<std::uint8_t>(to % 8);
    return;
  }
  const std::int64_t back = -static_cast<std::int64_t>(delta);
  std::int64_t octet = octet_ - back / 8;
  for (std::int64_t i = 0; i < back % 8; ++i) {
    if (bit_ == 0) {
      bit_ = 7;
      --octet;
    } else {
      --bit_;
    }
  }
  if (octet <= 0) {
    octet_ = 1;
    bit_ = 0;
    GSMError(LoadMessage(sBitStreamEnd));
  }
  octet_ = static_cast<std::int32_t>(octet);
}

void TBitStream::PutBit(bool value) {
  if (bit_ == 0 && GetEOF()) data_.push_back('\0');
  char& octet = data_[octet_ - 1];
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> bit_);
  octet = static_cast<char>(value ? (octet | mask) : (octet & ~mask));
  if (++bit_ == 8) {
    bit_ = 0;
    ++octet_;
  }
}

void TBitStream::PutBits(std::uint32_t value, std::uint8_t count) {
  count = std::min<std::uint8_t>(count, 32);
  for (int i = count - 1; i >= 0; --i) PutBit(((value >> i) & 1u) != 0);
}

void TBitStream::PutFillers() {
  while (bit_ != 0) PutBit(false);
}

void TBitStream::SkipFillers() {
  while (bit_ != 0) GetBit();
}

}  // namespace smskit
