// Hex2Bin on arbitrary text: it fails exactly when a character is not a hexadecimal digit, and
// otherwise gives one byte per pair of digits (and one for an odd last digit) that Bin2Hex writes
// back as the same digits in upper case.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "smskit/connect/helpers.h"
#include "smskit/platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool allHex = true;
  std::string upper;
  for (unsigned char c : text) {
    allHex = allHex && std::isxdigit(c);
    upper += static_cast<char>(std::toupper(c));
  }
  std::string bin;
  try {
    bin = smskit::Hex2Bin(text);
  } catch (const smskit::EConvertError&) {  // the one error it documents
    FUZZ_CHECK(!allHex);
    return 0;
  }
  FUZZ_CHECK(allHex);
  FUZZ_CHECK(bin.size() == (size + 1) / 2);
  if (size % 2 == 1) upper.insert(upper.size() - 1, 1, '0');
  FUZZ_CHECK(smskit::Bin2Hex(bin) == upper);
  return 0;
}
