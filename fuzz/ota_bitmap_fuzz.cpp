// An OTA bitmap payload: it decodes, or fails with EGSMError, and never reads past its input; what decodes
// encodes again and survives a second trip unchanged.
#include <cstddef>
#include <cstdint>

#include "fuzz/smart_fuzz.h"
#include "smskit/xsms/ota_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  smskit::fuzz::DecodesStably<smskit::TSMOTABitmap>(smskit::fuzz::Bytes(data, size));
  return 0;
}
