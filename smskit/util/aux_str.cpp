/*
 * Changes case, trims, pads and cuts text, and converts numbers and bytes to and from decimal and
 * hexadecimal text. Reading is lenient: number text that cannot be read gives 0 and no error. The
 * hexadecimal routines share HexPrefix: NumToHexStr writes it, StrToNum recognizes it, and Hex2Bin
 * puts it before each pair of digits to have StrToNum read them. Text is handled byte by byte,
 * without a locale.
 */
#include "smskit/util/aux_str.h"

#include <cstddef>

namespace smskit::AuxStr {

// StrToNum drops leading zeros before it looks for this character, so '0' would not be recognized
// as a prefix.
char HexPrefix = '$';

namespace {

constexpr char kBlank = ' ';
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of an upper-case hexadecimal digit, or -1.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects upper-case digits. One wrong character makes the whole result 0. Bits beyond 32 are
// shifted out, so of nine digits the last eight count, and "FFFFFFFF" gives -1.
std::int32_t HexTextToNum(const std::string& digits) {
  std::uint32_t v = 0;
  for (char c : digits) {
    int d = HexDigitValue(c);
    if (d < 0) return 0;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return static_cast<std::int32_t>(v);
}

std::int32_t DecimalTextToNum(const std::string& s) {
  std::size_t i = 0;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return 0;
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
    // The limit is 2^31, the magnitude of the lowest 32-bit value, so "-2147483648" passes here.
    // Stopping at once also keeps v from overflowing on long input.
    if (v > kLimit) return 0;
  }
  if (negative) v = -v;
  // With the sign applied, 2147483648 without a minus is refused, as the highest value is
  // 2147483647.
  if (v >= kLimit) return 0;
  return static_cast<std::int32_t>(v);
}

}  // namespace

// Changes the letters a to z; other bytes, such as those of UTF-8 sequences, stay as they are.
std::string UpString(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string LoString(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string LTrim(const std::string& s) {
  // Blanks alone are trimmed; a tab counts as text.
  std::size_t i = s.find_first_not_of(kBlank);
  return i == std::string::npos ? std::string() : s.substr(i);
}

std::string RTrim(const std::string& s) {
  std::size_t i = s.find_last_not_of(kBlank);
  return i == std::string::npos ? std::string() : s.substr(0, i + 1);
}

std::string Trim(const std::string& s) { return LTrim(RTrim(s)); }

// Cuts a piece out of s and returns it, counting positions from 1: with "abcdef", position 2 and
// count 3 it returns "bcd" and leaves "aef". A position below 1 counts as 1, a count past the end
// is cut short, and a start beyond the end leaves s alone.
std::string GetString(std::string& s, int position, int count) {
  if (position < 1) position = 1;
  std::size_t start = static_cast<std::size_t>(position) - 1;
  if (count <= 0 || start >= s.size()) return std::string();
  std::string piece = s.substr(start, static_cast<std::size_t>(count));
  s.erase(start, piece.size());
  return piece;
}

std::string ReplStr(const std::string& s, int n) {
  std::string r;
  if (n <= 0) return r;
  r.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

std::string ReplSpace(int n) { return n <= 0 ? std::string() : std::string(static_cast<std::size_t>(n), kBlank); }

// Keeps the left end: "abc" is "ab" at width 2 and gets two blanks after it at width 5.
std::string LStr(const std::string& s, int width) {
  if (width <= 0) return std::string();
  std::size_t w = static_cast<std::size_t>(width);
  if (s.size() >= w) return s.substr(0, w);
  return s + std::string(w - s.size(), kBlank);
}

// Keeps the right end: "abc" is "bc" at width 2 and gets two blanks before it at width 5.
std::string RStr(const std::string& s, int width) {
  if (width <= 0) return std::string();
  std::size_t w = static_cast<std::size_t>(width);
  if (s.size() >= w) return s.substr(s.size() - w);
  return std::string(w - s.size(), kBlank) + s;
}

std::string RevStr(std::string s) { return std::string(s.rbegin(), s.rend()); }

std::int32_t StrToNum(const std::string& s) {
  std::string t = Trim(s);
  // Zeros go before the prefix is looked for, so "00$1F" is read as "$1F", which is 31. Text of
  // zeros alone becomes empty and gives 0.
  std::size_t zeros = t.find_first_not_of('0');
  t.erase(0, zeros == std::string::npos ? t.size() : zeros);
  if (t.empty()) return 0;
  if (t[0] == HexPrefix) {
    t = UpString(t);
    if (t.size() < 2) return 0;
    return HexTextToNum(t.substr(1));
  }
  return DecimalTextToNum(t);
}

std::string NumToStr(std::int32_t n) { return std::to_string(n); }

std::string NumToStrI(std::int32_t n, int width) {
  std::string t = NumToStr(n);
  // The zeros go before a minus sign as well: -5 at width 4 is "00-5", which StrToNum reads back
  // as -5 because it drops leading zeros first.
  if (width > 0 && t.size() < static_cast<std::size_t>(width))
    t.insert(0, static_cast<std::size_t>(width) - t.size(), '0');
  return t;
}

std::string NumToHexStr(std::int32_t n) {
  std::uint32_t v = static_cast<std::uint32_t>(n);
  std::string digits;
  // Goes from the highest four bits to the lowest, skipping zeros until the first other digit. A
  // negative number is taken as its 32-bit pattern, so -1 gives eight F digits.
  for (int shift = 28; shift >= 0; shift -= 4) {
    char d = kHexDigits[(v >> shift) & 0xF];
    if (d != '0' || !digits.empty()) digits += d;
  }
  // Other values are filled up to whole bytes, so 0xABC gives "0ABC", but zero stays a single
  // digit.
  if (digits.empty())
    digits = "0";
  else if (digits.size() % 2 != 0)
    digits.insert(0, 1, '0');
  return HexPrefix + digits;
}

std::string NumToHexStrI(std::int32_t n, int width) {
  std::string t = NumToHexStr(n);
  // The width counts digits without the prefix, and the zeros go in after it: 31 at width 4 gives
  // "$001F".
  std::size_t digits = t.size() - 1;
  if (width > 0 && digits < static_cast<std::size_t>(width))
    t.insert(1, static_cast<std::size_t>(width) - digits, '0');
  return t;
}

std::string Bin2Hex(const std::string& s) {
  std::string r;
  r.reserve(s.size() * 2);
  // The bytes are unsigned so that values from 0x80 up do not turn into negative indexes.
  for (unsigned char b : s) {
    r += kHexDigits[b >> 4];
    r += kHexDigits[b & 0xF];
  }
  return r;
}

std::string Hex2Bin(const std::string& s) {
  std::string r;
  r.reserve(s.size() / 2 + 1);
  for (std::size_t i = 0; i < s.size(); i += 2) {
    // A last odd digit makes a byte of its own: "ABC" gives the bytes AB and 0C. A pair such as
    // "G1" gives a zero byte.
    std::int32_t v = StrToNum(HexPrefix + s.substr(i, 2));
    r += static_cast<char>(static_cast<std::uint32_t>(v) & 0xFF);
  }
  return r;
}

std::string StripDecimals(std::string s) {
  std::size_t dot = s.find('.');
  // Without a point nothing is stripped, so the zeros of "100" are kept.
  if (dot == std::string::npos) return s;
  std::size_t exponent = s.find_first_of("Ee");
  // `end` is one past the last mantissa character still under consideration.
  std::size_t end = exponent == std::string::npos ? s.size() : exponent;
  // Works back from the end of the mantissa and leaves the exponent alone: "1.500E3" becomes
  // "1.5E3". In "100.0" the point goes as well, and then end equals dot, which protects the zeros
  // before it.
  while (end > dot && (s[end - 1] == '0' || s[end - 1] == '.')) {
    s.erase(end - 1, 1);
    --end;
  }
  return s;
}

std::string StripExponent(std::string s) {
  std::size_t e = s.find_first_of("Ee");
  if (e == std::string::npos) return s;
  while (e + 2 < s.size() && s[e + 2] == '0') s.erase(e + 2, 1);
  // Removes what is left when the exponent was zero. The digits are taken to start at e + 2, after
  // the letter and a sign, so "1E+05" became "1E+5" above and stops here at the 5, while "1E+00"
  // became "1E+" and now shrinks to "1".
  while (s.size() > e) {
    char last = s.back();
    if (last != '+' && last != '-' && last != 'E' && last != 'e') break;
    s.pop_back();
  }
  return s;
}

}  // namespace smskit::AuxStr
