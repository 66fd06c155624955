/*
 * Turns a text into submit messages for one destination, as GSM codes if WideToGSM succeeds and as
 * UCS-2 otherwise. What fits one message goes out without a header; longer text is cut by
 * TUDHProtocol, with one reference for its fragments.
 */
#include "smskit/xsms/text_submits.h"

#include <atomic>
#include <random>
#include <string>

#include "smskit/gsm/tpdu.h"
#include "smskit/xsms/gsm_text.h"
#include "smskit/xsms/udh_protocol.h"

namespace smskit {

int NewConcatReference() {
  static std::atomic<unsigned> next{std::random_device{}()};
  // The mask keeps the reference in 0..255; after 255 comes 0. The atomic step gives concurrent
  // callers successive values.
  return static_cast<int>(next.fetch_add(1, std::memory_order_relaxed) & 0xFF);
}

std::vector<std::unique_ptr<TSMSSubmit>> CreateTextSubmits(std::string_view destination, std::u16string_view text,
                                                          int reference) {
  std::string ud;
  TSMSDataCoding coding = sdcSeptets;
  if (!WideToGSM(text, ud)) {
    coding = sdcUCS2;
    ud = TSMS::WideToUCS2(text);
  }
  // ud holds one GSM code per byte, so its size compares directly with either limit.
  const std::size_t single = coding == sdcSeptets ? kMaxUDSeptets : kMaxUDOctets;

  std::vector<std::unique_ptr<TSMSSubmit>> submits;
  auto add = [&](std::string userData, bool header) {
    auto sms = std::make_unique<TSMSSubmit>();
    sms->DA = destination;
    sms->DCS = DCSOf(coding);
    sms->UD = std::move(userData);
    sms->SetPDUTypeBit(kBitUDHI, header);
    submits.push_back(std::move(sms));
  };
  if (ud.size() <= single) {
    add(std::move(ud), false);
    return submits;
  }
  TUDHProtocol udh;
  // Set before the data, because SetData cuts the fragments at once.
  udh.SetCoding(coding);
  udh.SetReference(reference == kFreshReference ? NewConcatReference() : reference);
  udh.SetOptions({smspoReference});
  udh.SetData(ud);
  submits.reserve(static_cast<std::size_t>(udh.GetFragmentCount()));
  for (int i = 1; i <= udh.GetFragmentCount(); ++i) add(udh.GetFragment(i), true);
  return submits;
}

}  // namespace smskit
