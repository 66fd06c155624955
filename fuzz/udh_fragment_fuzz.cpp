// TUDHProtocol::InsertFragment on arbitrary fragments (see fragment_fuzz.h).
#include "fuzz/fragment_fuzz.h"
#include "smskit/xsms/udh_protocol.h"

// Feeds the fuzzer's bytes to TUDHProtocol through the shared Run; the callback carries addresses,
// reference and elements over to the other message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fragment_fuzz::Run<smskit::TUDHProtocol>(data, size, [](const smskit::TUDHProtocol& from, smskit::TUDHProtocol& to) {
    to.SetDestinationAddress(from.GetDestinationAddress());
    to.SetSourceAddress(from.GetSourceAddress());
    to.SetReference(from.GetReference());
    to.SetOptions({smskit::smspoAddressing});
    // Each element is rebuilt with new, so the copies are separate objects.
    for (const smskit::TIE* ie : from.GetIEs())
      if (ie) to.GetIEs().Add(new smskit::TIE(ie->IEI, ie->IED));
  });
  return 0;
}
