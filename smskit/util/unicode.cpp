/*
 * Converts between the text forms by way of single code points: one helper decodes UTF-8, another
 * encodes it, and the public functions loop over them. The decoder moves on by at least one byte
 * even on malformed input, so these loops always end.
 */
#include "smskit/util/unicode.h"

namespace smskit {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEuro = 0x20AC;

// Decodes one UTF-8 character at s[i], advancing i; malformed input yields U+FFFD and advances
// past the offending byte only.
char32_t NextUTF8(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // Gives 0 for continuation bytes and for 0xC0 and 0xC1, which could only start overlong forms.
  // Bytes above 0xF4 come out as 3 here and are turned away by the next test.
  int len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (len == 0 || b > 0xF4 || i + static_cast<std::size_t>(len) > s.size()) {
    ++i;
    return kReplacement;
  }
  // Keeps the payload bits of the first byte. For the euro sign, E2 82 AC, this gives 2, then
  // 0x82, then 0x20AC.
  char32_t c = b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((cb & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  // Smallest character that needs each length. E0 80 AF decodes to 0x2F, which is below 0x800, and
  // is refused as overlong.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(len);
  return c;
}

// Does not check c: callers must pass no surrogate and nothing above 0x10FFFF.
void AppendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::u16string UTF8ToWide(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = NextUTF8(utf8, i);
    if (c >= 0x10000) {
      // Splits the 20 bits left into two halves: U+1F600 becomes 0xF600, giving 0xD83D and 0xDE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string WideToUTF8(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    // The length test comes before wide[i + 1] is read, so a high surrogate at the very end counts
    // as lone.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUTF8(out, c);
  }
  return out;
}

std::string ISOToUTF8(std::string_view iso) {
  std::string out;
  out.reserve(iso.size() + iso.size() / 2);
  for (char ch : iso) {
    auto b = static_cast<unsigned char>(ch);
    AppendUTF8(out, b == 0x80 ? kEuro : b);
  }
  return out;
}

bool UTF8ToISO(std::string_view utf8, std::string& iso) {
  bool all = true;
  // Clears the result before reading, so utf8 must not be a view of iso itself.
  iso.clear();
  iso.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = NextUTF8(utf8, i);
    // U+0080 is left out because its byte means the euro sign. Malformed input arrives as U+FFFD
    // and so also makes the result false.
    if (c == kEuro)
      iso += static_cast<char>(0x80);
    else if (c <= 0xFF && c != 0x80)
      iso += static_cast<char>(c);
    else
      all = false;
  }
  return all;
}

}  // namespace smskit
