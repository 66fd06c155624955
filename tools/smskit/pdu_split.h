// smskit pdu split|join: a text of any length as the PDUs of its SMS-SUBMITs, and SMS-DELIVER
// PDUs joined into the payloads they carry.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/protocol_stack.h"
#include "tools/smskit/pdu_json.h"

namespace smskit::tool {

// {"coding": "7-bit"|"UCS-2", "national": {"locking", "single"}|null, "reference": n|null,
// "parts": [{"pdu", "length"}...]}; "length" is the TPDU's octets without the service centre
// field, as AT+CMGS wants it. `reference` -1 picks a fresh one; `national`: the languages whose
// tables the text may use (see CreateTextSubmits).
Json SplitText(const std::string& to, const std::string& utf8, int reference, bool noSCA,
               TNationalLanguages national = {});

// {"messages": [...], "pending": [...], "refused": [...]}: each completed payload with its sender,
// protocol, reference, ports (where the protocol has them), and "text" (UTF-8) when it is text or
// "data" (hex) otherwise, and its EMS objects ("ems", as AddEMSObjects of ems.h gives them); messages still missing parts; the positions (from 1) of PDUs the stack
// refused. EGSMError for a PDU that is not an SMS-DELIVER.
Json JoinPDUs(const std::vector<std::string>& pdus, bool noSCA);

// Received messages reassembled as they arrive, for commands that receive one message at a time.
class TReassembler {
 public:
  enum TResult {
    rsNotAFragment,  // a plain message: show it as it is
    rsPending,       // a part of a longer message, kept until the rest arrives; Json() describes it
    rsComplete,      // the last part: Json() is the whole payload
  };
  TResult Add(const TSMSDeliver& deliver);
  // After rsPending: sender, protocol, reference, ports, "parts" and "received"; after rsComplete:
  // the same with "text" (UTF-8) or "data" (hex) instead of "received", and "ems" when the parts
  // carry EMS objects.
  const Json& Result() const { return result_; }

 private:
  TSMSProtocolStack stack_;
  // The parts of each message under way, for its EMS objects.
  std::map<const TSMSProtocol*, std::vector<std::unique_ptr<TSMSDeliver>>> parts_;
  Json result_;
};

}  // namespace smskit::tool
