// The serial port's event thread, and the library's timing functions.
#pragma once

#include <cstdint>

namespace smskit {

// Milliseconds since an arbitrary start; wraps around after 2^32 ms (about 49.7 days).
std::uint32_t GetTickCount();

// Milliseconds from reading `start` to reading `now`, taken modulo 2^32 so that a wrap of the
// counter between the two readings does not make the interval look huge (or negative).
constexpr std::uint32_t TickDiff(std::uint32_t start, std::uint32_t now) { return now - start; }

}  // namespace smskit
