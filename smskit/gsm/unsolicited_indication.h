// The new-message indications a GSM device can be asked for, and the choice of the AT+CNMI
// parameters (GSM 07.05 §3.4.1) from what the device reports it supports.
#pragma once

#include <string>

#include "smskit/platform/set.h"

namespace smskit {

enum TGSMUnsolicitedIndication {
  uindSMSDeliver,       // new messages
  uindSMSStatusReport,  // status reports
  uindCellBroadcast,    // cell broadcast pages
  uindOnlyIndication    // prefer an indication of the stored message over direct delivery
};
using TGSMUnsolicitedIndications = TSet<TGSMUnsolicitedIndication>;

struct TCNMIChoice {
  // The parameters after "AT+CNMI=", or empty when the device reported no supported values.
  std::string Params;
  // The requested indications the device cannot give.
  TGSMUnsolicitedIndications Unsupported;
};

// `ranges` is the answer to AT+CNMI=? without its prefix: five parenthesised lists (mode, mt, bm,
// ds, bfr), e.g. "(0-2),(0-3),(0,2),(0-2),(0,1)". Each field takes the best value the device
// supports for the request; a requested indication it cannot give is reported unsupported.
// An empty `ranges` (the device listed nothing) gives no parameters and every requested
// indication (other than uindOnlyIndication) unsupported.
TCNMIChoice ChooseCNMI(const std::string& ranges, TGSMUnsolicitedIndications requested);

}  // namespace smskit
