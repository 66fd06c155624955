// A text of any length as ready SMS-SUBMITs: in the coding ChooseTextCoding gives (7-bit when every
// character is in the GSM default alphabet, an extension character taking two septets; UCS-2
// otherwise); one message when it fits,
// else standard concatenated messages (an 8-bit reference: 153 characters a part in 7-bit,
// 67 in UCS-2).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "smskit/gsm/sms_text.h"
#include "smskit/gsm/tpdu_types.h"

namespace smskit {

// How the submits will be sent. In text mode (AT+CMGF=1) a message without a header carries its
// 7-bit text as it is, so the GSM codes below 0x20 (the escape of every extension character, the
// line ends, ß, Æ, ...) would act on the device's text entry; such a text goes as one UCS-2
// message, which text mode carries as hexadecimal digits.
enum TTextSubmitMode { tsmPDU, tsmTextMode };

// Lets CreateTextSubmits pick a fresh reference.
inline constexpr int kFreshReference = -1;

// The next concatenation reference of this process (0-255), starting at a random value.
int NewConcatReference();

// The submits for `text` (UTF-16; UTF8ToWide of smskit/util/unicode.h converts UTF-8) to the
// address `destination`. A `reference` above 255 uses the 16-bit concatenation element. The
// submits carry DA, DCS, UD and, when concatenated, TP-UDHI; everything else is left at its
// default for the caller to set. EGSMError when the text needs more than 255 parts, and in text
// mode when it needs UCS-2 but does not fit one message.
//
// `national`: languages whose national tables (3GPP TS 23.038 Annex A) may carry a text the default
// alphabet cannot, as 7-bit instead of UCS-2. A table (locking, single shift, or both of one
// language) is used only when it needs fewer messages than UCS-2; its elements go into every part
// and count in its room. None by default, and never in text mode: some older phones show such
// texts wrongly. NationalShiftOfUserData(submit.UD, submit.HasUDH()) tells which tables were used.
std::vector<std::unique_ptr<TSMSSubmit>> CreateTextSubmits(std::string_view destination, std::u16string_view text,
                                                          int reference = kFreshReference,
                                                          TTextSubmitMode mode = tsmPDU,
                                                          TNationalLanguages national = {});

}  // namespace smskit
