#include "smskit/gsm/unsolicited_indication.h"

#include <initializer_list>

#include "smskit/gsm/at_engine.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

namespace {

// The first of the candidate values that the set holds, as text; empty when none.
std::string FirstSupported(const TByteSet& set, std::initializer_list<int> candidates) {
  for (int v : candidates)
    if (v >= 0 && set.test(static_cast<std::size_t>(v))) return IntToStr(v);
  return std::string();
}

// A requested indication's field: the value chosen, or "" and the indication marked unsupported.
std::string Field(bool requested, const TByteSet& set, std::initializer_list<int> candidates,
                  TGSMUnsolicitedIndication indication, TGSMUnsolicitedIndications& unsupported) {
  if (!requested) return "0";
  std::string v = FirstSupported(set, candidates);
  if (v.empty()) unsupported.Include(indication);
  return v;
}

}  // namespace

TCNMIChoice ChooseCNMI(const std::string& ranges, TGSMUnsolicitedIndications requested) {
  TCNMIChoice choice;
  if (Trim(ranges).empty()) {
    choice.Unsupported = requested - TGSMUnsolicitedIndications{uindOnlyIndication};
    return choice;
  }
  int pos = 1;
  const TByteSet mode = ExtractParamSet(ranges, pos);
  const TByteSet mt = ExtractParamSet(ranges, pos);
  const TByteSet bm = ExtractParamSet(ranges, pos);
  const TByteSet ds = ExtractParamSet(ranges, pos);
  const TByteSet bfr = ExtractParamSet(ranges, pos);

  const bool only = requested.Contains(uindOnlyIndication);
  constexpr int kNo = -1;  // a candidate that does not apply
  std::string& p = choice.Params;
  // mode: 2 buffers indications while the line is busy and flushes them afterwards.
  p = FirstSupported(mode, {2, 1, 0, 3}) + ",";
  // mt: 1 announces the stored message (+CMTI); 2 and 3 deliver it directly (+CMT).
  p += Field(requested.Contains(uindSMSDeliver), mt, {only ? 1 : kNo, only ? kNo : 2, only ? kNo : 3},
             uindSMSDeliver, choice.Unsupported) + ",";
  // bm: 1 announces the stored page (+CBMI); 2 delivers it (+CBM), also when only announcements
  // are asked for; 3 delivers the pages of class 3.
  p += Field(requested.Contains(uindCellBroadcast), bm, {only ? 1 : kNo, 2, only ? kNo : 3},
             uindCellBroadcast, choice.Unsupported) + ",";
  // ds: 1 delivers the status report (+CDS), 2 announces the stored one (+CDSI).
  p += Field(requested.Contains(uindSMSStatusReport), ds, {only ? kNo : 1, 2}, uindSMSStatusReport,
             choice.Unsupported);
  // bfr: 1 clears the buffered indications when the mode is entered, 0 flushes them.
  const std::string b = FirstSupported(bfr, {1, 0});
  if (!b.empty()) p += "," + b;
  return choice;
}

}  // namespace smskit
