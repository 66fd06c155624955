// The decoders of a received operation 52 or 53 on arbitrary data: they fill their item or raise
// the conversion error, never anything else; the text of a delivered message and the data coding
// of an XSer field are read without fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "smskit/emi/emi_operations.h"
#include "smskit/platform/exceptions.h"

using namespace smskit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    auto sm = GetDeliverySMItem(text);
    const std::string shown = DeliveredText(*sm);
    FUZZ_CHECK(sm->Binary || shown.size() >= sm->Msg.size());
  } catch (const EConvertError&) {
  }
  try {
    auto n = GetDeliveryNotificationItem(text);
    FUZZ_CHECK(n->SCTS >= 0 && n->DSCTS >= 0);
  } catch (const EConvertError&) {
  }
  const int dcs = XSerDataCoding(text);
  FUZZ_CHECK(dcs >= -1 && dcs <= 255);
  FUZZ_CHECK(VPToDT(text) >= 0);
  return 0;
}
