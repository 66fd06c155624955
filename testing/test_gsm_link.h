// Stand-ins for the PDU tests: the device a message belongs to, a plain submit, and a time stamp.
#pragma once

#include <string>
#include <utility>

#include "smskit/gsm/septets.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/datetime.h"

namespace smskit::test {

// The device as a PDU sees it: whether the PDU carries the service centre, and its number.
struct TFakeGSMLink : TGSMLink {
  explicit TFakeGSMLink(bool scaInPDU, std::string sca = {}) : ScaInPDU(scaInPDU), Sca(std::move(sca)) {}
  bool SCAinPDU() const override { return ScaInPDU; }
  std::string GetSCA() const override { return Sca; }
  bool ScaInPDU;
  std::string Sca;
};

// "hellohello" in the default alphabet to +15551234567.
inline TSMSSubmit HelloSubmit() {
  TSMSSubmit sms;
  sms.DA = "+15551234567";
  sms.UD = ISOtoSMS("hellohello");
  return sms;
}

// A whole-second time stamp.
inline TDateTime At(int y, int mo, int d, int h, int mi, int s) { return EncodeDateTime(y, mo, d, h, mi, s, 0); }

}  // namespace smskit::test
