// TSiemensOTA::InsertFragment on arbitrary fragments (see fragment_fuzz.h).
#include "fuzz/fragment_fuzz.h"
#include "smskit/xsms/siemens_ota.h"

// Feeds the fuzzer's bytes to TSiemensOTA through the shared Run; the callback copies reference,
// object type and name from one message to the other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fragment_fuzz::Run<smskit::TSiemensOTA>(data, size, [](const smskit::TSiemensOTA& from, smskit::TSiemensOTA& to) {
    to.SetReference(from.GetReference());
    to.SetObjectType(from.GetObjectType());
    to.SetObjectName(from.GetObjectName());
  });
  return 0;
}
