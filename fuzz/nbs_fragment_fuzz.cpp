// TNBS::InsertFragment on arbitrary fragments (see fragment_fuzz.h).
#include "fuzz/fragment_fuzz.h"
#include "smskit/xsms/nbs_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Run calls this with the completed message and an empty sender. The payload is not copied here,
  // because Run sets it right afterwards, before encoding.
  fragment_fuzz::Run<smskit::TNBS>(data, size, [](const smskit::TNBS& from, smskit::TNBS& to) {
    to.SetBinary(true);
    to.SetDestinationAddress(from.GetDestinationAddress());
    to.SetSourceAddress(from.GetSourceAddress());
    to.SetReference(from.GetReference());
    to.SetOtherHeader(from.GetOtherHeader());
  });
  return 0;
}
