/*
 * Turns a whole number with an optional one-letter unit into days; "36h" gives 36 / 24 = 1.5.
 */
#include <cctype>
#include <string>

#include "tools/smskit/commands.h"

namespace smskit::tool {

double ParseDuration(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // At most seven digits and one character after them pass, so "1.5h" and "90min" are refused.
  if (digits == 0 || digits > 7 || text.size() > digits + 1) throw UsageError("--validity: not a duration: " + text);
  const double n = std::stod(text.substr(0, digits));
  // Without a unit the number counts minutes.
  const char unit = digits < text.size() ? text[digits] : 'm';
  switch (unit) {
    case 's': return n / 86400;
    case 'm': return n / 1440;
    case 'h': return n / 24;
    case 'd': return n;
    case 'w': return n * 7;
    default: throw UsageError("--validity: unit must be s, m, h, d or w: " + text);
  }
}

}  // namespace smskit::tool
