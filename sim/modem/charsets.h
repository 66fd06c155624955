// The TE character sets of AT+CSCS (GSM 07.07 §5.5) against GSM default-alphabet codes (GSM 03.38).
#pragma once

#include <string>
#include <string_view>

namespace smskit::simat {

// "IRA" text (ITU-T T.50) to GSM codes: the characters whose codes differ map to theirs (those of
// the extension table behind the escape code 0x1B); what has no code becomes "?".
std::string IraToGsm(std::string_view text);
std::string GsmToIra(std::string_view codes);

}  // namespace smskit::simat
