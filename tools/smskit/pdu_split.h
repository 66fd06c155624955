// smskit pdu split|join: a text of any length as the PDUs of its SMS-SUBMITs, and SMS-DELIVER
// PDUs joined into the payloads they carry.
#pragma once

#include <string>
#include <vector>

#include "tools/smskit/pdu_json.h"

namespace smskit::tool {

// {"coding": "7-bit"|"UCS-2", "reference": n|null, "parts": [{"pdu", "length"}...]}; "length" is
// the TPDU's octets without the service centre field, as AT+CMGS wants it. `reference` -1 picks a
// fresh one.
Json SplitText(const std::string& to, const std::string& utf8, int reference, bool noSCA);

// {"messages": [...], "pending": [...], "refused": [...]}: each completed payload with its sender,
// protocol, reference, ports (where the protocol has them), and "text" (UTF-8) when it is text or
// "data" (hex) otherwise; messages still missing parts; the positions (from 1) of PDUs the stack
// refused. EGSMError for a PDU that is not an SMS-DELIVER.
Json JoinPDUs(const std::vector<std::string>& pdus, bool noSCA);

}  // namespace smskit::tool
