#include "smskit/gsm/sms_commands.h"

#include "smskit/connect/helpers.h"
#include "smskit/gsm/at_engine.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/platform/format.h"
#include "smskit/platform/string_list.h"

namespace smskit {

int StatusIndex(std::string_view name) {
  for (std::size_t i = 0; i < StatS.size(); ++i)
    if (name == StatS[i]) return static_cast<int>(i);
  return -1;
}

int CMGLength(TGSMEquipment eq, std::string_view pduHex) {
  const TGSMEquipmentInfo& info = GSMEquipmentInfo(eq);
  if (info.FixedCMGSLength > 0) return info.FixedCMGSLength;
  // Two hexadecimal digits make an octet. The 1 taken off is the service-centre field, which must
  // therefore be the single octet 00: 46 digits give 23 - 1 = 22.
  return static_cast<int>(pduHex.size() / 2) - (info.SCAinPDU ? 1 : 0);
}

std::string PDUSubmitCommand(TGSMEquipment eq, std::string_view pduHex) {
  return Format("AT+CMGS=%d>%s", CMGLength(eq, pduHex), std::string(pduHex));
}

void CheckATText(std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative without this cast and be refused
    // as control characters.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) GSMErrorFmt(sBadMessageText);
  }
}

TTextSubmit BuildTextSubmit(TGSMEquipment eq, const TSMSSubmit& sms) {
  CheckATArgument(sms.DA, "Destination address");
  // GSM 07.05 §3.1: text in the default alphabet as it is; anything else as the hexadecimal
  // octets of TP-UD (with a header, also for the default alphabet).
  const bool hex = !Is7Bit(sms.DCS) || sms.HasUDH();
  std::string text = hex ? Bin2Hex(sms.EncodeUD().substr(1)) : sms.UD;
  CheckATText(text);

  std::string validity;
  switch (sms.GetPDUType2Bits(kBitsValidityFormat)) {
    case kVpfAbsolute:
      validity = "\"" + TSMS2::EncodeTextStamp(sms.VP, sms.VPTimeZone) + "\"";
      break;
    case kVpfRelative:
      validity = Format("%d", static_cast<int>(DTToValPer(sms.VP)));
      break;
    default:
      break;
  }
  std::uint8_t firstOctet = sms.PDUType;
  if (GSMEquipmentInfo(eq).ForceRelativeVPF && Get2Bits(firstOctet, kBitsValidityFormat) == kVpfNone)
    Set2Bits(firstOctet, kBitsValidityFormat, kVpfRelative);

  TTextSubmit out;
  out.CSMP = Format("AT+CSMP=%d,%s,%d,%d", static_cast<int>(firstOctet), validity, static_cast<int>(sms.PID),
                    static_cast<int>(sms.DCS));
  out.CMGS = "AT+CMGS=\"" + sms.DA + "\">" + text;
  return out;
}

std::string CMGLCommand(TGSMEquipment eq, std::uint8_t format, int filter) {
  if (filter < 0 && GSMEquipmentInfo(eq).ListNeedsStatus) filter = 0;
  if (filter < 0) return "AT+CMGL";
  if (format == kSMSFormatText) {
    if (filter >= static_cast<int>(StatS.size())) GSMErrorFmt(sBadListFilter, filter);
    return Format("AT+CMGL=\"%s\"", StatS[static_cast<std::size_t>(filter)]);
  }
  return Format("AT+CMGL=%d", filter);
}

std::string MEIdAnswer(TGSMEquipment eq, int index, const TStrings& answer) {
  if (answer.GetCount() == 0) return {};
  const int line = GSMEquipmentInfo(eq).RevisionLine;
  const std::string id = index == 3 && line > 0 && answer.GetCount() > line ? answer[line] : answer[0];
  // Some devices repeat the command's name before the text.
  return IsATResponse(id) ? StripATResponse(id) : id;
}

}  // namespace smskit
