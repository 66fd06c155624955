// The message commands TGSM sends (GSM 07.05 §3): what sets each equipment model apart in them, one
// row of data per model, and the command texts for sending, listing and identification. Nothing
// here talks to a device; TGSM sends what these build.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "smskit/gsm/gsm_equipment.h"
#include "smskit/gsm/tpdu_types.h"

namespace smskit {

class TStrings;

// GSM 07.05 §3.1 <stat> in text mode, indexed by its PDU-mode number.
inline constexpr std::array<const char*, 5> StatS = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT", "ALL"};
inline constexpr int kStatAll = 4;
// The number of a status name (exact, upper case as devices send it), or -1.
int StatusIndex(std::string_view name);

// Identification commands of MEId, index 1-4 (GSM 07.07 §5.1-5.4).
inline constexpr std::array<const char*, 5> MEIdCommands = {nullptr, "AT+CGMI", "AT+CGMM", "AT+CGMR", "AT+CGSN"};

// The length for AT+CMGS of a PDU (hexadecimal text, as the device receives it): the model's fixed
// number, or the TPDU's octets (without the empty service-centre field on the models that take one).
int CMGLength(TGSMEquipment eq, std::string_view pduHex);

// The PDU-mode send: "AT+CMGS=<length>><PDU>", the head and the body of a two-stage command.
std::string PDUSubmitCommand(TGSMEquipment eq, std::string_view pduHex);

// The two commands of a text-mode send.
struct TTextSubmit {
  std::string CSMP;  // "AT+CSMP=<fo>,<vp>,<pid>,<dcs>"
  std::string CMGS;  // "AT+CMGS=\"<da>\"><text>", the head and the body of a two-stage command
};
// Builds them from the submit's first octet, validity, PID, DCS, destination and user data. User
// data in the default alphabet goes as it is; 8-bit and UCS-2 data, and any data with a header, go
// as the hexadecimal text of TP-UD (GSM 07.05 §3.1 <data>). A destination or text that holds a byte the device would act on (see
// CheckATText) raises EGSMError: nothing of it may reach the device.
TTextSubmit BuildTextSubmit(TGSMEquipment eq, const TSMSSubmit& sms);

// Raises EGSMError when the message text of a text-mode send holds a byte that would end or cancel
// the command in the device's text entry (CR, LF, Ctrl-Z, ESC, any other control byte, DEL).
void CheckATText(std::string_view text);

// The AT+CMGL command for a filter (-1 the device's default list, 0-4 a StatS status) and format.
std::string CMGLCommand(TGSMEquipment eq, std::uint8_t format, int filter);

// The identification text in the answer to MEIdCommands[index] (without a "+CGMI: " prefix that
// some devices put before it), or empty when there is none.
std::string MEIdAnswer(TGSMEquipment eq, int index, const TStrings& answer);

}  // namespace smskit
