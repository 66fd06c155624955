#include "sim/modem/charsets.h"

#include <algorithm>
#include <iterator>

namespace smskit::simat {

namespace {

// GSM 03.38 §6.2.1: the IRA characters whose GSM codes differ, and those of the extension table.
struct TIraCode {
  char Ira;
  const char* Gsm;
};
constexpr TIraCode kIraCodes[] = {
    {'@', "\x00"},   {'$', "\x02"},   {'_', "\x11"},    {'[', "\x1b<"}, {'\\', "\x1b/"}, {']', "\x1b>"},
    {'^', "\x1b\x14"}, {'{', "\x1b("},   {'}', "\x1b)"},    {'|', "\x1b@"}, {'~', "\x1b="},
};

std::string_view GsmOf(const TIraCode& code) {
  return std::string_view(code.Gsm, code.Gsm[0] == '\0' ? 1 : std::char_traits<char>::length(code.Gsm));
}

}  // namespace

std::string IraToGsm(std::string_view text) {
  std::string out;
  for (char c : text) {
    const TIraCode* code = std::find_if(std::begin(kIraCodes), std::end(kIraCodes), [c](const TIraCode& k) { return k.Ira == c; });
    if (code != std::end(kIraCodes))
      out += GsmOf(*code);
    else
      out += static_cast<unsigned char>(c) < 0x80 && c != '`' ? c : '?';
  }
  return out;
}

std::string GsmToIra(std::string_view codes) {
  std::string out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    std::string_view one = codes.substr(i, codes[i] == '\x1b' && i + 1 < codes.size() ? 2 : 1);
    const TIraCode* code = std::find_if(std::begin(kIraCodes), std::end(kIraCodes),
                                        [one](const TIraCode& k) { return one == GsmOf(k); });
    if (code != std::end(kIraCodes)) {
      out += code->Ira;
      i += one.size() - 1;
    } else {
      unsigned char c = static_cast<unsigned char>(codes[i]);
      out += c >= 0x20 && c < 0x80 ? static_cast<char>(c) : (c == '\n' || c == '\r') ? static_cast<char>(c) : '?';
    }
  }
  return out;
}

}  // namespace smskit::simat
