/*
 * Turns integers and dates into text and back, and trims, folds and compares strings byte by byte.
 * The parsing entry points share one path: ParseInteger gathers a sign and a 64-bit magnitude,
 * TryParse fits them into the result type, and the StrTo functions decide whether a failure raises
 * or yields a default. Nothing here keeps state between calls.
 */
#include "smskit/platform/sysutils.h"

#include <limits>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"

namespace smskit {

namespace {

// Without the cast, bytes above 127 would be negative where char is signed and Trim would strip
// them as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Upper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 lies above both bases, so the caller's `d >= base` test refuses the character.
  return 99;
}

// Parses into a magnitude with its sign; fails on overflow of 64 bits.
bool ParseInteger(std::string_view text, bool& negative, std::uint64_t& magnitude) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  negative = false;
  // The sign comes before the prefix: "-$10" gives -16, while "$-10" fails at the '-'.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Empty text, a lone sign and a bare "$" or "0x" end here; otherwise they would read as 0.
  if (i == text.size()) return false;
  magnitude = 0;
  for (; i < text.size(); ++i) {
    unsigned d = static_cast<unsigned>(DigitValue(text[i]));
    if (d >= base) return false;
    // Checks before multiplying, since the product itself could wrap. In decimal,
    // 1844674407370955161 may still take a 5 but not a 6.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / base) return false;
    magnitude = magnitude * base + d;
  }
  return true;
}

// Writes `value` only on success.
template <class T>
bool TryParse(std::string_view text, T& value) {
  bool negative;
  std::uint64_t magnitude;
  if (!ParseInteger(text, negative, magnitude)) return false;
  const auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  // The negative side reaches one further: for an int, 2147483648 passes only with a minus.
  // "$FFFFFFFF" fails as an int and does not become -1.
  if (magnitude > maxPositive + (negative ? 1 : 0)) return false;
  // Negating in unsigned arithmetic and converting back is exact for the minimum too.
  value = static_cast<T>(negative ? 0 - magnitude : magnitude);
  return true;
}

[[noreturn]] void NotAnInteger(std::string_view text) {
  throw EConvertError(Format("'%s' is not a valid integer value", text));
}

}  // namespace

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

bool TryStrToInt(std::string_view text, int& value) { return TryParse(text, value); }
bool TryStrToInt64(std::string_view text, std::int64_t& value) { return TryParse(text, value); }

int StrToInt(std::string_view text) {
  int v;
  if (!TryStrToInt(text, v)) NotAnInteger(text);
  return v;
}

std::int64_t StrToInt64(std::string_view text) {
  std::int64_t v;
  if (!TryStrToInt64(text, v)) NotAnInteger(text);
  return v;
}

int StrToIntDef(std::string_view text, int defaultValue) {
  int v;
  return TryStrToInt(text, v) ? v : defaultValue;
}

std::string UIntToHex(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The body runs at least once, so 0 gives "0" and not an empty text.
  do {
    out.insert(out.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  // Compared as int, so a negative `digits` adds no padding. Longer numbers are never cut: 0x1A2
  // with 2 digits stays "1A2".
  if (static_cast<int>(out.size()) < digits) out.insert(0, static_cast<std::size_t>(digits) - out.size(), '0');
  return out;
}

std::string TrimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Upper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}

int CompareStr(std::string_view a, std::string_view b) {
  int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareText(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Folding to upper case puts '_' after the letters, whereas CompareStr puts it before the
    // lower-case ones. Unsigned bytes sort non-ASCII text last.
    auto x = static_cast<unsigned char>(Upper(a[i])), y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal common parts the shorter text comes first: "ab" before "ABC".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

std::string DateToStr(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return Format("%.4d-%.2d-%.2d", y, m, d);
}

std::string TimeToStr(TDateTime dt) {
  int h, n, s, ms;
  DecodeTime(dt, h, n, s, ms);
  return Format("%.2d:%.2d:%.2d", h, n, s);
}

std::string DateTimeToStr(TDateTime dt) { return DateToStr(dt) + " " + TimeToStr(dt); }

TDateTime StrToDateTime(const std::string& text) { return ISOToDateTime(text); }

}  // namespace smskit
