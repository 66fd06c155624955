// Messages out of the answers to AT+CMGR and AT+CMGL (GSM 07.05 §3.4.2, §3.4.3), in PDU and in
// text mode. The answer lines are those the AT engine collects: the "+CMGR:"/"+CMGL:" header lines
// with their prefix, each followed by its body line(s).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "smskit/gsm/tpdu.h"

namespace smskit {

class TParamReader;
class TSMSDeliver;
class TStrings;

// The message of an AT+CMGR answer, or null when the answer holds none (fewer than two lines, no
// header, no quoted address in text mode, a status text that names no message). `status` is the
// <stat> read from the header (-1 when text mode names an unknown one). Received messages (status 0
// and 1) become TSMSDeliver (or another service-centre-to-device type in PDU mode), stored outgoing
// ones TSMSSubmit. Text mode reads the header fields that AT+CSDH=1 adds when they are there; with
// an 8-bit or UCS-2 coding known from them the body is hexadecimal text (GSM 07.05 §3.1) and is
// decoded. A malformed number in the header raises EConvertError, a bad PDU EGSMError.
std::unique_ptr<TSMS2> ParseCMGR(const TGSMLink* gsm, std::uint8_t format, const TStrings& answer, int& status);

// One entry of an AT+CMGL answer: storage index, status and, in PDU mode, the message (in text
// mode TGSM reads each one with AT+CMGR). An entry that cannot be read says why in Error, with
// what could be read of it (Index -1 when even that is not a storage index). A status outside 0-3
// is kept as it is and its PDU left undecoded: only the status tells the direction of a TPDU.
struct TSMSListEntry {
  int Index = 0;
  int Status = 0;
  std::unique_ptr<TSMS2> SMS;
  std::string Error;  // empty when the entry was read
};
using TSMSList = std::vector<TSMSListEntry>;

// Whether a status names a message: 0-3 (GSM 07.05 §3.1 <stat>).
constexpr bool IsMessageStatus(int status) { return status >= 0 && status <= 3; }

// Every entry of an AT+CMGL answer in the order listed: one malformed entry (a header that is no
// number, a status outside the names, a missing or undecodable PDU) becomes an entry with an
// Error, and the entries after it are read as usual. A line that is neither a header nor the body
// after one is passed over.
TSMSList ParseCMGL(const TGSMLink* gsm, std::uint8_t format, const TStrings& answer);

// Sets the user data of a text-mode message from its body. Without the AT+CSDH=1 header fields
// (`headerKnown` false), or for default-alphabet text without a header, the body is the text as
// the device shows it. Otherwise (8-bit, UCS-2, or a user data header) it is the hexadecimal text
// of TP-UD (GSM 07.05 §3.1), decoded with `length` (the header's <length>, septets for the default
// alphabet) as TP-UDL; a body that is not hexadecimal is kept as it is. DCS and PDUType must be set.
void SetTextModeUD(TSMS2& sms, const std::string& body, int length, bool headerKnown);
// Whether a text-mode body of the message is hexadecimal text (see SetTextModeUD).
bool TextModeBodyIsHex(const TSMS2& sms);

// Reads the fields of a text-mode header of a received message that follow <oa>, as the +CMGR
// answer and the +CMT indication give them (GSM 07.05 §3.4.1, §3.4.3):
// "[<alpha>],<scts>[,<tooa>,<fo>,<pid>,<dcs>,<sca>,<tosca>,<length>]". True when the fields of
// AT+CSDH=1 are there; then `length` is <length>. A malformed number raises EConvertError.
bool ReadTextDeliverHeader(TParamReader& p, TSMSDeliver& d, int& length);

}  // namespace smskit
