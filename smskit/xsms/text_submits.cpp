#include "smskit/xsms/text_submits.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <string>

#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/sms_text.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/xsms/udh_protocol.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {

int NewConcatReference() {
  static std::atomic<unsigned> next{std::random_device{}()};
  return static_cast<int>(next.fetch_add(1, std::memory_order_relaxed) & 0xFF);
}

std::vector<std::unique_ptr<TSMSSubmit>> CreateTextSubmits(std::string_view destination, std::u16string_view text,
                                                          int reference, TTextSubmitMode mode) {
  TTextCoding coding = ChooseTextCoding(text);
  std::string ud;
  WideToUserData(text, coding, ud);
  std::size_t single = coding == sdcSeptets ? kMaxUDSeptets : kMaxUDOctets;
  const auto controlCode = [](char c) { return static_cast<unsigned char>(c) < 0x20; };
  if (mode == tsmTextMode && coding == sdcSeptets && ud.size() <= single &&
      std::any_of(ud.begin(), ud.end(), controlCode)) {
    coding = sdcUCS2;
    ud = TSMS::WideToUCS2(text);
    single = kMaxUDOctets;
    if (ud.size() > single) GSMErrorFmt(sTextNeedsPDUMode, static_cast<int>(kMaxUDOctets / 2));
  }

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
  udh.SetCoding(coding);
  udh.SetReference(reference == kFreshReference ? NewConcatReference() : reference);
  udh.SetOptions({smspoReference});
  udh.SetData(ud);
  submits.reserve(static_cast<std::size_t>(udh.GetFragmentCount()));
  for (int i = 1; i <= udh.GetFragmentCount(); ++i) add(udh.GetFragment(i), true);
  return submits;
}

}  // namespace smskit
