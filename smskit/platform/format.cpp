/*
 * Expands a printf-like format against a typed argument list. FormatArgs scans left to right,
 * copies literal runs, parses each conversion and picks a rendering by both the conversion letter
 * and the stored kind of the argument. Text goes through AppendText, which pads and cuts by
 * itself, and numbers through AppendNumber, which hands snprintf a rebuilt conversion whose length
 * modifier fits the value. The index of the next argument advances only when a known conversion
 * takes one.
 */
#include "smskit/platform/format.h"

#include <cstdio>

namespace smskit {

namespace {

// Formats one number with the flags, width and precision of the conversion, through snprintf
// with a length modifier that matches the argument as stored.
template <class T>
void AppendNumber(std::string& out, const std::string& conversion, char conv, T value) {
  // The modifier must match the type passed through varargs: doubles take none, and the integers
  // arrive as long long or unsigned long long, hence ll.
  std::string f = conversion;
  if constexpr (std::is_same_v<T, double>) {
    f += conv;
  } else {
    f += "ll";
    f += conv;
  }
  char buf[128];
  int n = std::snprintf(buf, sizeof buf, f.c_str(), value);
  if (n < 0) return;
  // snprintf returns the full length it needed, without the terminator, so a result of 128 or more
  // was cut and is written again into a buffer of the right size.
  if (static_cast<std::size_t>(n) < sizeof buf) {
    out.append(buf, static_cast<std::size_t>(n));
  } else {
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), f.c_str(), value);
    // Drops the terminator that snprintf needed room for.
    big.resize(static_cast<std::size_t>(n));
    out += big;
  }
}

void AppendText(std::string& out, std::string_view flags, int width, bool has_width, int precision,
                bool has_precision, std::string_view text) {
  // Precision caps the text in bytes before the padding is worked out: width 5 and precision 2
  // turn "abcd" into three spaces and "ab".
  if (has_precision && precision >= 0 && static_cast<std::size_t>(precision) < text.size())
    text = text.substr(0, static_cast<std::size_t>(precision));
  std::size_t pad = 0;
  if (has_width && width > 0 && static_cast<std::size_t>(width) > text.size())
    pad = static_cast<std::size_t>(width) - text.size();
  bool left = flags.find('-') != std::string_view::npos;
  if (!left) out.append(pad, ' ');
  out.append(text);
  if (left) out.append(pad, ' ');
}

}  // namespace

std::string FormatArgs(std::string_view format, const TFormatArg* args, std::size_t count) {
  std::string out;
  out.reserve(format.size() + 16 * count);
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      std::size_t j = format.find('%', i);
      if (j == std::string_view::npos) j = format.size();
      out.append(format.substr(i, j - i));
      i = j;
      continue;
    }
    // Handled before the parse so that a doubled percent takes no argument.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // %[flags][width][.precision][length]conversion
    std::size_t start = i++;
    std::size_t flags_begin = i;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) ++i;
    std::string_view flags = format.substr(flags_begin, i - flags_begin);
    int width = 0;
    bool has_width = false;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      width = width * 10 + (format[i++] - '0');
      has_width = true;
    }
    int precision = 0;
    // Kept apart from the value because "%.0f" and "%f" differ, and a dot without digits means 0.
    bool has_precision = false;
    if (i < format.size() && format[i] == '.') {
      ++i;
      has_precision = true;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') precision = precision * 10 + (format[i++] - '0');
    }
    while (i < format.size() && std::string_view("hlLqjzt").find(format[i]) != std::string_view::npos) ++i;
    if (i >= format.size()) {  // a lone % at the end stays as it is
      out.append(format.substr(start));
      break;
    }
    char conv = format[i++];
    // An unknown conversion is copied as written and uses up no argument.
    if (std::string_view("diuxXoeEfFgGcs").find(conv) == std::string_view::npos) {
      out.append(format.substr(start, i - start));
      continue;
    }
    if (next >= count) continue;
    const TFormatArg& a = args[next++];
    // The length modifiers of the format are left out here, since AppendNumber adds its own. For
    // "%.2x" and 10 this builds "%.2", which becomes "%.2llX" and prints 0A.
    std::string conversion = "%";
    conversion.append(flags);
    if (has_width) conversion += std::to_string(width);
    if (has_precision) {
      conversion += '.';
      conversion += std::to_string(precision);
    }
    if (conv == 'x') conv = 'X';
    switch (conv) {
      case 's':
        if (a.kind == TFormatArg::kText) {
          AppendText(out, flags, width, has_width, precision, has_precision, a.s);
        } else if (a.kind == TFormatArg::kChar) {
          char ch = static_cast<char>(a.i);
          AppendText(out, flags, width, has_width, precision, has_precision, std::string_view(&ch, 1));
        } else if (a.kind == TFormatArg::kFloat) {
          AppendNumber(out, "%", 'g', a.f);
        } else if (a.kind == TFormatArg::kUnsigned) {
          AppendNumber(out, "%", 'u', a.u);
        } else {
          AppendNumber(out, "%", 'd', a.i);
        }
        break;
      case 'c': {
        char ch = a.kind == TFormatArg::kText ? (a.s.empty() ? '\0' : a.s[0])
                  : a.kind == TFormatArg::kUnsigned ? static_cast<char>(a.u)
                                                    : static_cast<char>(a.i);
        // Precision is withheld so that it cannot cut away the single character.
        AppendText(out, flags, width, has_width, 0, false, std::string_view(&ch, 1));
        break;
      }
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': {
        double v = a.kind == TFormatArg::kFloat      ? a.f
                   : a.kind == TFormatArg::kUnsigned ? static_cast<double>(a.u)
                   : a.kind == TFormatArg::kText     ? 0.0
                                                     : static_cast<double>(a.i);
        if (a.kind == TFormatArg::kText)
          AppendText(out, flags, width, has_width, 0, false, a.s);
        else
          AppendNumber(out, conversion, conv, v);
        break;
      }
      default: {  // integer conversions
        if (a.kind == TFormatArg::kText) {
          AppendText(out, flags, width, has_width, 0, false, a.s);
          break;
        }
        bool is_signed = conv == 'd' || conv == 'i';
        // A fraction is dropped towards zero, so 2.9 gives 2. The unsigned case passes through
        // long long because converting a negative double straight to an unsigned type is
        // undefined.
        if (a.kind == TFormatArg::kFloat) {
          if (is_signed)
            AppendNumber(out, conversion, conv, static_cast<long long>(a.f));
          else
            AppendNumber(out, conversion, conv, static_cast<unsigned long long>(static_cast<long long>(a.f)));
        } else if (is_signed) {
          AppendNumber(out, conversion, conv, a.kind == TFormatArg::kUnsigned ? static_cast<long long>(a.u) : a.i);
        } else if (a.kind == TFormatArg::kUnsigned) {
          AppendNumber(out, conversion, conv, a.u);
        } else {
          // A negative value in a hexadecimal or unsigned field shows as its 32-bit pattern when it
          // fits 32 bits, the way the library's texts expect of an int.
          unsigned long long u = a.i < 0 && a.i >= INT32_MIN ? static_cast<std::uint32_t>(a.i)
                                                             : static_cast<unsigned long long>(a.i);
          // For %x, -1 arrives as 0xFFFFFFFF and prints eight digits; a value below INT32_MIN
          // keeps all its 64 bits.
          AppendNumber(out, conversion, conv, u);
        }
        break;
      }
    }
  }
  return out;
}

}  // namespace smskit
