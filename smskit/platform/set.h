// A set of the values of a plain enumeration, like a Pascal `set of`. Values must lie in 0..63.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace smskit {

// Keeps membership as one bit per value in a 64-bit word, so that union, difference and
// intersection are single bitwise operations and a set can be built and compared in constant
// expressions.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E v : values) Include(v);
  }
  static constexpr TSet FromBits(std::uint64_t bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }

  constexpr bool Contains(E v) const { return (bits_ >> Bit(v)) & 1u; }
  constexpr TSet& Include(E v) {
    bits_ |= std::uint64_t{1} << Bit(v);
    return *this;
  }
  constexpr TSet& Exclude(E v) {
    bits_ &= ~(std::uint64_t{1} << Bit(v));
    return *this;
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint64_t Bits() const { return bits_; }

  constexpr TSet operator+(TSet o) const { return FromBits(bits_ | o.bits_); }
  constexpr TSet operator-(TSet o) const { return FromBits(bits_ & ~o.bits_); }
  constexpr TSet operator*(TSet o) const { return FromBits(bits_ & o.bits_); }
  constexpr TSet& operator+=(TSet o) { bits_ |= o.bits_; return *this; }
  constexpr TSet& operator-=(TSet o) { bits_ &= ~o.bits_; return *this; }
  constexpr bool operator==(const TSet&) const = default;

 private:
  // The mask keeps the shift count below 64, since shifting a 64-bit word by 64 or more is
  // undefined. A value of 64 would share bit 0 with the value 0.
  static constexpr unsigned Bit(E v) { return static_cast<unsigned>(v) & 63u; }
  std::uint64_t bits_ = 0;
};

}  // namespace smskit
