// Free helpers used across the library to move between byte strings, their hexadecimal text,
// single characters, streams and the current time. They keep no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "smskit/platform/datetime.h"
#include "smskit/platform/streams.h"

namespace smskit {

// Two upper-case hexadecimal digits per byte, no separators: 00 1F A0 gives "001FA0".
std::string Bin2Hex(std::string_view s);
// The bytes written by pairs of hexadecimal digits (either case). An odd trailing digit is a byte of
// its own ("ABC" gives AB 0C). Raises EConvertError, and returns nothing, when a pair is not hex.
std::string Hex2Bin(std::string_view s);

// The byte as a character; no translation.
inline char B2C(std::uint8_t b) { return static_cast<char>(b); }
inline char B2C1(std::uint8_t b) { return static_cast<char>(b); }

// ASCII letters in upper case; every other byte (digits, punctuation, 128-255) unchanged.
std::string UpString(std::string_view s);

// The current UTC date-time with millisecond resolution.
TDateTime NowUTC();

// A length-prefixed record: the length as an unsigned 16-bit little-endian number, then the bytes.
// Writing a string longer than 65535 bytes raises EWriteError before anything is written, since the
// length field could not describe it. Short reads raise EReadError.
std::string StreamReadString(TStream& stream);
void StreamWriteString(TStream& stream, std::string_view s);

// All bytes from the stream's position to its end; the position ends at the end.
std::string StreamToString(TStream& stream);
// Writes the bytes at the stream's position (EWriteError when the stream takes fewer).
void StringToStream(std::string_view s, TStream& stream);

}  // namespace smskit
