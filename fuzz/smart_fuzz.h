// Shared by the smart messaging fuzz targets: a payload that decodes encodes again, and what that
// encoding gives decodes to the same encoding (nothing is lost or invented on the second trip).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "smskit/connect/errors.h"

namespace smskit::fuzz {

enum TEncodeRule { encodeAlways, encodeMayRefuse };

// Decodes `data` as a T; a decoded object must encode (unless `rule` lets the encoder refuse with
// EGSMError, as a directory record does for an entry that would read as its END line), and its
// encoding must decode to an object that encodes the same.
template <class T>
void DecodesStably(std::string_view data, TEncodeRule rule = encodeAlways) {
  T first;
  try {
    first.Decode(data);
  } catch (const EGSMError&) {  // the documented failure of every content decoder
    return;
  }
  std::string once;
  try {
    once = first.Encode();
  } catch (const EGSMError&) {
    FUZZ_CHECK(rule == encodeMayRefuse);
    return;
  }
  T second;
  second.Decode(once);
  FUZZ_CHECK(second.Encode() == once);
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace smskit::fuzz
