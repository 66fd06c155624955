/*
 * Codes a text and builds the messages that carry it. A coding is chosen first; a text that would
 * need UCS-2 may instead use a national language table when that saves messages. The coded text
 * then goes out as one submit if it fits, or is cut by TUDHProtocol into concatenated ones. The
 * part counters use the same TUDHProtocol, so their counts follow its cutting rules.
 */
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
  // Starts at a random value and counts on across threads; the mask keeps the result in one octet,
  // so 255 is followed by 0 and a number returns after 256 calls.
  static std::atomic<unsigned> next{std::random_device{}()};
  return static_cast<int>(next.fetch_add(1, std::memory_order_relaxed) & 0xFF);
}

namespace {

// Septets a header of `octets` octets takes with its length octet and the fill bits.
std::size_t HeaderSeptets(std::size_t octets) { return ((octets + 1) * 8 + 6) / 7; }

// How many messages `gsm` (7-bit text coded with `shift`) needs.
int SeptetParts(const std::string& gsm, TNationalShift shift) {
  const std::size_t elements = NationalShiftElements(shift).size();
  // A 3-octet element costs (4 * 8 + 6) / 7 = 5 septets of the single message.
  if (gsm.size() <= kMaxUDSeptets - (elements ? HeaderSeptets(elements) : 0)) return 1;
  TUDHProtocol udh;
  udh.SetCoding(sdcSeptets);
  udh.SetNationalShift(shift);
  udh.SetReference(0);
  udh.SetOptions({smspoReference});
  udh.SetData(gsm);
  return udh.GetFragmentCount();
}

int UCS2Parts(std::u16string_view text) {
  const std::string ud = TSMS::WideToUCS2(text);
  // Sizes are in octets: 70 UTF-16 units make 140 and fit, 71 make 142 and are split.
  if (ud.size() <= kMaxUDOctets) return 1;
  TUDHProtocol udh;
  udh.SetCoding(sdcUCS2);
  udh.SetReference(0);
  udh.SetOptions({smspoReference});
  udh.SetData(ud);
  return udh.GetFragmentCount();
}

// The national tables that carry `text` in the fewest messages when that is fewer than UCS-2
// needs; the default shift otherwise. Of tables that tie, the one with the shorter header.
TNationalShift ChooseNationalShift(std::u16string_view text, TNationalLanguages national) {
  TNationalShift best;
  int bestParts = UCS2Parts(text);
  std::size_t bestHeader = 0;
  for (int id = 1; id < kNationalLanguageCount; ++id) {
    const auto language = static_cast<TNationalLanguage>(id);
    if (!national.Contains(language)) continue;
    // Locking table alone, single shift table alone, then both; a language without a locking table
    // has just the second.
    std::vector<TNationalShift> shifts;
    if (HasNationalLockingTable(language)) shifts.push_back({language, nlNone});
    shifts.push_back({nlNone, language});
    if (HasNationalLockingTable(language)) shifts.push_back({language, language});
    for (const TNationalShift& shift : shifts) {
      std::string gsm;
      if (!WideToGSM(text, gsm, shift)) continue;
      const int parts = SeptetParts(gsm, shift);
      const std::size_t header = NationalShiftElements(shift).size();
      // If UCS-2 needs 3 messages, a table needing 2 wins, and a later one also needing 2 must
      // have a shorter header. A tie with UCS-2 itself leaves the default shift in place.
      if (parts < bestParts || (parts == bestParts && !best.IsDefault() && header < bestHeader)) {
        best = shift;
        bestParts = parts;
        bestHeader = header;
      }
    }
  }
  return best;
}

}  // namespace

std::vector<std::unique_ptr<TSMSSubmit>> CreateTextSubmits(std::string_view destination, std::u16string_view text,
                                                          int reference, TTextSubmitMode mode,
                                                          TNationalLanguages national) {
  TTextCoding coding = ChooseTextCoding(text);
  TNationalShift shift;
  if (coding == sdcUCS2 && mode == tsmPDU && !national.Empty()) {
    shift = ChooseNationalShift(text, national);
    if (!shift.IsDefault()) coding = sdcSeptets;
  }
  std::string ud;
  WideToUserData(text, coding, ud, shift);
  const std::string elements = NationalShiftElements(shift);
  std::size_t single = coding == sdcSeptets ? kMaxUDSeptets : kMaxUDOctets;
  if (!elements.empty()) single -= HeaderSeptets(elements.size());
  const auto controlCode = [](char c) { return static_cast<unsigned char>(c) < 0x20; };
  // A septet code below 0x20, such as 0x00 for @, moves a single text-mode message to UCS-2, where
  // less text fits and any excess raises an error rather than being split.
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
    // With a national table the user data begins with the length octet and the elements, so the
    // header bit must be set.
    if (elements.empty())
      add(std::move(ud), false);
    else
      add(static_cast<char>(elements.size()) + elements + ud, true);
    return submits;
  }
  TUDHProtocol udh;
  udh.SetCoding(coding);
  udh.SetNationalShift(shift);
  udh.SetReference(reference == kFreshReference ? NewConcatReference() : reference);
  udh.SetOptions({smspoReference});
  // Set last, so the text is cut once, with coding, shift, reference and options already in place.
  udh.SetData(ud);
  submits.reserve(static_cast<std::size_t>(udh.GetFragmentCount()));
  for (int i = 1; i <= udh.GetFragmentCount(); ++i) add(udh.GetFragment(i), true);
  return submits;
}

}  // namespace smskit
