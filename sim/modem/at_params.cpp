/*
 * Takes AT parameter text apart without keeping state. SplitParams cuts at commas and trims, ToInt
 * turns a piece into a bounded number, and ParseRanges builds on both to read the lists of a range
 * answer.
 */
#include "sim/modem/at_params.h"

#include <cctype>

namespace smskit::simat {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Empty parameters keep their place: 1,,3 gives three strings, the middle one empty, and a
// trailing comma adds an empty last one. Blank input gives no parameters at all.
std::vector<std::string> SplitParams(std::string_view s) {
  std::vector<std::string> out;
  if (Trim(s).empty()) return out;
  std::string current;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      out.push_back(Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(Trim(current));
  return out;
}

// The size check keeps a lone quote character from counting as both ends.
bool IsQuoted(std::string_view s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }

std::string Unquote(std::string_view s) {
  return IsQuoted(s) ? std::string(s.substr(1, s.size() - 2)) : std::string(s);
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool ToInt(std::string_view s, int& value, int lo, int hi) {
  // Six digits reach 999999 at most, so the sum below cannot overflow; leading zeros count toward
  // the six.
  if (s.empty() || s.size() > 6) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  value = v;
  return true;
}

std::string Digits(std::string_view number) {
  std::string out;
  for (char c : number)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

bool ValidNumber(std::string_view s) {
  if (s.empty() || s.size() > 21) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || (i == 0 && s[i] == '+'))) return false;
  return s != "+";
}

// Each closed pair of parentheses gives one set, even an empty one, so positions are kept:
// (0-2),(0,2) gives {0,1,2} and {0,2}. Parts that are not numbers are left out.
std::vector<std::set<int>> ParseRanges(std::string_view text) {
  std::vector<std::set<int>> lists;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '(') {
      ++i;
      continue;
    }
    std::size_t close = text.find(')', i);
    if (close == std::string_view::npos) break;
    std::set<int> values;
    for (const std::string& part : SplitParams(text.substr(i + 1, close - i - 1))) {
      int lo, hi;
      std::size_t dash = part.find('-');
      if (dash == std::string::npos) {
        if (ToInt(part, lo)) values.insert(lo);
      } else if (ToInt(part.substr(0, dash), lo) && ToInt(part.substr(dash + 1), hi)) {
        // A span stops at 255, which bounds the work for a wide one such as 0-65535.
        for (int v = lo; v <= hi && v < 256; ++v) values.insert(v);
      }
    }
    lists.push_back(values);
    i = close + 1;
  }
  return lists;
}

}  // namespace smskit::simat
