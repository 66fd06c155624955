/*
 * Writes and reads 16-bit text units as octet pairs, with surrogate halves passing through as
 * ordinary units.
 */
#include "smskit/xsms/smart_message.h"

namespace smskit {

std::string TSMTextUnicode::Encode() const {
  std::string out;
  out.reserve(Text.size() * 2);
  for (char16_t c : Text) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

void TSMTextUnicode::Decode(std::string_view data) {
  std::u16string text;
  text.reserve((data.size() + 1) / 2);
  for (std::size_t i = 0; i < data.size(); i += 2) {
    // Without the cast to uint8_t, a signed char such as 0xD8 would spread its sign bit into the
    // result.
    const unsigned high = static_cast<std::uint8_t>(data[i]);
    const unsigned low = i + 1 < data.size() ? static_cast<std::uint8_t>(data[i + 1]) : 0;
    text.push_back(static_cast<char16_t>(high << 8 | low));
  }
  Text = std::move(text);
}

}  // namespace smskit
