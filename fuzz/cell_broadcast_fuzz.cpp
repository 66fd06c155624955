// TCellBroadcast::SetPDU on arbitrary page octets. A page that decodes is encoded again: the
// result is always a full page, and decoding it gives the same fields. The octets are also
// decoded straight from the fuzzer's buffer, whose end AddressSanitizer guards exactly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "smskit/connect/errors.h"
#include "smskit/connect/helpers.h"
#include "smskit/gsm/cell_broadcast.h"
#include "smskit/platform/exceptions.h"

// GSM 03.41 §9.3: a page is 88 octets.
constexpr std::size_t kPageOctets = 88;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view octets(reinterpret_cast<const char*>(data), size);
  try {
    smskit::TCellBroadcast direct;
    direct.DecodePDU(octets);
  } catch (const smskit::EGSMError&) {
  } catch (const smskit::EConvertError&) {
  } catch (const smskit::Exception&) {
  }

  const std::string hex = smskit::Bin2Hex(octets);
  smskit::TCellBroadcast cb;
  try {
    cb.SetPDU(hex);
  } catch (const smskit::EGSMError&) {
    return 0;
  } catch (const smskit::EConvertError&) {
    return 0;
  } catch (const smskit::Exception&) {
    return 0;
  }
  const std::string page = cb.EncodePDU();
  FUZZ_CHECK(page.size() == kPageOctets);
  smskit::TCellBroadcast back;
  back.DecodePDU(page);
  FUZZ_CHECK(back.SerialNumber == cb.SerialNumber);
  FUZZ_CHECK(back.MessageIdentifier == cb.MessageIdentifier);
  FUZZ_CHECK(back.DCS == cb.DCS);
  FUZZ_CHECK(back.PageParameter == cb.PageParameter);
  FUZZ_CHECK(back.UD == cb.UD);
  return 0;
}
