// Printf-like formatting of message texts. The format is a run-time text (it comes from the
// message table), so arguments are checked against their conversions here rather than trusted
// to a C varargs call. Differences from printf, on purpose:
//  - %x gives upper-case digits, as %X does ("%.2x" of 10 is "0A");
//  - an argument that does not fit its conversion is converted sensibly (a number for %s is
//    written in decimal, a string for %d is written as it stands) instead of being undefined;
//  - a missing argument leaves its conversion out; surplus arguments are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace smskit {

struct TFormatArg {
  enum Kind { kSigned, kUnsigned, kFloat, kText, kChar };
  Kind kind = kSigned;
  long long i = 0;
  unsigned long long u = 0;
  double f = 0;
  std::string_view s;

  template <class T>
  static TFormatArg Of(const T& v) {
    TFormatArg a;
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, char>) {
      a.kind = kChar;
      a.i = static_cast<unsigned char>(v);
    } else if constexpr (std::is_same_v<U, bool>) {
      a.kind = kSigned;
      a.i = v ? 1 : 0;
    } else if constexpr (std::is_enum_v<U>) {
      a.kind = kSigned;
      a.i = static_cast<long long>(v);
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
      a.kind = kSigned;
      a.i = v;
    } else if constexpr (std::is_integral_v<U>) {
      a.kind = kUnsigned;
      a.u = v;
    } else if constexpr (std::is_floating_point_v<U>) {
      a.kind = kFloat;
      a.f = static_cast<double>(v);
    } else if constexpr (std::is_array_v<T>) {
      a.kind = kText;
      a.s = std::string_view(v);
    } else if constexpr (std::is_pointer_v<U>) {
      a.kind = kText;
      if (v != nullptr) a.s = std::string_view(v);
    } else {
      a.kind = kText;
      a.s = std::string_view(v);
    }
    return a;
  }
};

std::string FormatArgs(std::string_view format, const TFormatArg* args, std::size_t count);

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatArgs(format, nullptr, 0);
  } else {
    const TFormatArg list[] = {TFormatArg::Of(args)...};
    return FormatArgs(format, list, sizeof...(Args));
  }
}

}  // namespace smskit
