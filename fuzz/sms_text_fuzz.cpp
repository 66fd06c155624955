// The text layer on arbitrary user data: the first octet is the data coding scheme, the rest the
// user data. Reading it never fails; a text the reading gives is coded again in the coding
// ChooseTextCoding picks, and that user data reads back as the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "smskit/gsm/sms_text.h"
#include "smskit/util/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t dcs = data[0];
  const std::string_view ud(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::u16string text = smskit::UserDataToWide(ud, dcs);
  const std::string utf8 = smskit::UserDataToUTF8(ud, dcs);
  FUZZ_CHECK(smskit::UTF8ToWide(utf8).size() <= text.size());  // a lone surrogate becomes U+FFFD

  const smskit::TTextCoding coding = smskit::ChooseTextCoding(text);
  std::string coded;
  FUZZ_CHECK(smskit::WideToUserData(text, coding, coded));
  FUZZ_CHECK(smskit::UserDataToWide(coded, smskit::DCSOf(coding)) == text);
  FUZZ_CHECK(smskit::FitsGSMAlphabet(text) == (coding == smskit::sdcSeptets));
  return 0;
}
