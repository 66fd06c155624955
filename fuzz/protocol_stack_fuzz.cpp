// TSMSProtocolStack::ProcessSMS on arbitrary SMS-DELIVERs. The input is a run of messages, each a
// flags octet, a length octet and that many octets of user data (a last one cut short takes what
// is left). Flags: bit 0 the user-data-header indicator, bits 1-2 the coding (DCS bits 3-2),
// bits 3-5 one of eight senders, bit 6 clean the stack after this message, bit 7 keep complete
// messages when cleaning. ProcessSMS must never raise; the index must agree with the list.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/protocol_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  smskit::TSMSProtocolStack stack;
  std::size_t pos = 0;
  while (pos + 2 <= size) {
    const std::uint8_t flags = data[pos];
    const std::size_t n = std::min<std::size_t>(data[pos + 1], size - pos - 2);
    smskit::TSMSDeliver sms;
    sms.SetPDUTypeBit(smskit::kBitUDHI, flags & 1);
    sms.DCS = static_cast<std::uint8_t>((flags & 6) << 1);
    sms.OA = "+4917" + std::to_string((flags >> 3) & 7);
    sms.UD.assign(reinterpret_cast<const char*>(data) + pos + 2, n);
    pos += 2 + n;

    smskit::TSMSProtocol* p = nullptr;
    const bool accepted = stack.ProcessSMS(sms, p);
    FUZZ_CHECK(!accepted || p != nullptr);
    if (accepted && p->GetStatus() == smskit::smspsOK) {
      (void)p->GetText();
      if (flags & 0x80) {  // leave some complete messages in the stack
        std::unique_ptr<smskit::TSMSProtocol> done = stack.RemoveSMSProtocol(p);
        FUZZ_CHECK(done.get() == p);
      }
    }
    if (flags & 0x40) {
      const bool keep = flags & 0x80;
      stack.CleanSMSProtocols(-1.0, keep);  // every entry is older than a day from now
      for (int i = 0; i < stack.GetCount(); ++i) FUZZ_CHECK(keep && stack.GetProtocol(i)->GetStatus() == smskit::smspsOK);
    }
    for (int i = 0; i < stack.GetCount(); ++i) FUZZ_CHECK(stack.FindProtocol(stack.Get(i)) == stack.GetProtocol(i));
  }
  return 0;
}
