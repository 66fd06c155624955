// Messages as the AT interface shows them and takes them: PDU lines with or without the
// service-centre field, and the text-mode headers and bodies of GSM 07.05 §3.4.
#include <algorithm>
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/charsets.h"
#include "sim/modem/command_context.h"
#include "sim/modem/result_codes.h"

namespace smskit {

using namespace simat;
using namespace simtpdu;

// The low two bits of the first octet name a TPDU type only together with its direction, so only
// received messages (status 0 or 1) qualify. An empty TPDU is ruled out before its first octet is
// read.
bool TModemSimulator::IsStatusReport(const TStoredMessage& m) {
  return m.Status <= 1 && !m.Tpdu.empty() && (static_cast<unsigned char>(m.Tpdu[0]) & 3) == kMtiStatusReport;
}

// Yields an empty string for dialects whose PDUs carry no service-centre field, so PduLine can
// prepend the result unconditionally.
std::string TModemSimulator::ScaField(const std::string& sca) const {
  return Dialect->ScaInPdu ? EncodeScaField(sca) : std::string();
}

std::string TModemSimulator::PduLine(const TStoredMessage& m) const { return ToHex(ScaField(m.Sca) + m.Tpdu); }

// Returns the header line and hands the text back through `body`. Status and TPDU type choose
// between three layouts: status report, received message, and stored outgoing message.
std::string TModemSimulator::TextHeader(const TStoredMessage& m, bool list, int index, std::string& body) const {
  std::string head = list ? "+CMGL: " + std::to_string(index) + "," : std::string("+CMGR: ");
  head += Quote(kStatusNames[std::clamp(m.Status, 0, 3)]);
  // -1 matches no message type, so an empty TPDU never takes the status report branch.
  int mti = m.Tpdu.empty() ? -1 : static_cast<unsigned char>(m.Tpdu[0]) & 3;
  body.clear();
  int length = 0;
  std::string tosca = std::to_string(AddressType(m.Sca));
  // Returns with `body` still empty, since a report has no text, and shows the same fields
  // whatever ShowHeaders says.
  if (m.Status <= 1 && mti == kMtiStatusReport) {
    TStatusReport r;
    ParseStatusReport(m.Tpdu, r);
    return head + "," + std::to_string(r.FO) + "," + std::to_string(r.MR) + "," + Quote(ToTe(r.RA)) + "," +
           std::to_string(r.RAType) + "," + Quote(TextStamp(r.SCTS)) + "," + Quote(TextStamp(r.DT)) + "," +
           std::to_string(r.ST);
  }
  if (m.Status <= 1) {
    TDeliver d;
    ParseDeliver(m.Tpdu, d);
    // Must come before the header fields are appended: this call also sets `length`, which ends
    // the extended header.
    body = TextData(d.FO, d.DCS, d.UserData, length);
    head += "," + Quote(ToTe(d.OA)) + ",," + Quote(TextStamp(d.SCTS));
    if (ShowHeaders) {
      if (list)
        head += "," + std::to_string(d.OAType) + "," + std::to_string(length);
      else
        head += "," + std::to_string(d.OAType) + "," + std::to_string(d.FO) + "," + std::to_string(d.PID) + "," +
                std::to_string(d.DCS) + "," + Quote(ToTe(m.Sca)) + "," + tosca + "," + std::to_string(length);
    }
    return head;
  }
  TSubmit s;
  ParseSubmit(m.Tpdu, s);
  body = TextData(s.FO, s.DCS, s.UserData, length);
  head += "," + Quote(ToTe(s.DA)) + ",";
  if (ShowHeaders) {
    if (list) {
      head += "," + std::to_string(s.DAType) + "," + std::to_string(length);
    } else {
      // Stays empty when there is no validity period or its stamp can't be decoded; the commas
      // around it remain, so later fields keep their positions.
      std::string vp;
      TStamp stamp;
      // The cast keeps octets above 127 positive: 0xA7 shows as 167.
      if (s.VP.size() == 1) vp = std::to_string(static_cast<unsigned char>(s.VP[0]));
      else if (s.VP.size() == 7 && DecodeStamp(s.VP, stamp)) vp = Quote(TextStamp(stamp));
      head += "," + std::to_string(s.DAType) + "," + std::to_string(s.FO) + "," + std::to_string(s.PID) + "," +
              std::to_string(s.DCS) + "," + vp + "," + Quote(ToTe(m.Sca)) + "," + tosca + "," + std::to_string(length);
    }
  }
  return head;
}

std::string TModemSimulator::TextData(std::uint8_t fo, std::uint8_t dcs, const std::string& userData,
                                      int& length) const {
  std::string data = UserDataText(fo, dcs, userData, length);
  // Only default-alphabet text without a user data header is converted to the terminal's character
  // set; anything else passes as UserDataText returned it.
  bool codes = Alphabet(dcs) == 0 && !(fo & kUdhiBit);
  return codes ? GsmToTe(Charset, data) : data;
}

bool TModemSimulator::ParsePduBody(const std::string& body, std::string& tpdu, std::string& sca, int& cms) const {
  // Set up front so that every `return false` below already carries its code; it means nothing
  // when the result is true.
  cms = kCmsBadPduParam;
  std::string octets;
  if (!FromHex(body, octets)) return false;
  // No TPDU size equals -1, so without a length a dialect with CheckCmgsLength refuses the body.
  int length = -1;
  std::vector<std::string> p = SplitParams(BodyArgs);
  if (!p.empty()) ToInt(p[0], length);
  // The command's length counts the TPDU alone, so octets beyond it are a service-centre field.
  bool scaField =
      Dialect->ScaInPdu || (Dialect->TakesScaField && length >= 0 && static_cast<int>(octets.size()) > length);
  std::size_t pos = 0;
  // Moves `pos` past the field; without a field it stays 0 and all octets are TPDU.
  if (scaField && !DecodeScaField(octets, pos, sca)) return false;
  if (sca.empty()) sca = ServiceCentre;
  tpdu = octets.substr(pos);
  // Compared after the service-centre field is cut off: for AT+CMGS=22, 30 octets with an 8-octet
  // field leave 22 and pass.
  if (Dialect->CheckCmgsLength && length != static_cast<int>(tpdu.size())) return false;
  // Parsed only to validate the TPDU; the fields are discarded.
  TSubmit s;
  return ParseSubmit(tpdu, s);
}

bool TModemSimulator::BuildTextSubmit(const std::string& body, std::string& tpdu, int& cms) const {
  cms = kCmsBadTextParam;
  std::vector<std::string> p = SplitParams(BodyArgs);
  TSubmit s;
  s.DA = p.empty() ? std::string() : FromTe(Unquote(p[0]));
  // Sending needs a destination, while a message being stored may leave it empty.
  if (BodyCommand == "+CMGS" && !ValidNumber(s.DA)) return false;
  if (!s.DA.empty() && !ValidNumber(s.DA)) return false;
  s.DAType = AddressType(s.DA);
  // Keeps the flag bits set by AT+CSMP but forces the type to SUBMIT.
  s.FO = static_cast<std::uint8_t>((Csmp[0] & ~3) | kMtiSubmit);
  s.PID = static_cast<std::uint8_t>(Csmp[2]);
  s.DCS = static_cast<std::uint8_t>(Csmp[3]);
  // Bits 3 and 4 give the validity period format: 2 is one relative octet, 3 an absolute stamp,
  // and otherwise VP stays empty. The default first octet 17 gives (17 >> 3) & 3 = 2, so VP is the
  // single octet 167.
  int vpf = (s.FO >> 3) & 3;
  if (vpf == 2) {
    s.VP = std::string(1, static_cast<char>(Csmp[1]));
  } else if (vpf == 3) {
    TStamp stamp;
    if (!ParseTextStamp(CsmpAbsoluteVp, stamp)) return false;
    s.VP = EncodeStamp(stamp);
  }
  std::string data;
  // The same test as in TextData, so a body is taken in by the rule that later shows it.
  if (Alphabet(s.DCS) == 0 && !(s.FO & kUdhiBit)) {
    if (!TeToGsm(Charset, body, data)) return false;
    s.UserData = BuildUserData(s.DCS, data);
  } else {
    // GSM 07.05 §3.1: with a header or 8-bit or UCS-2 data the body is TP-UD in hexadecimal.
    if (!FromHex(body, data) || !HexUserData(s.DCS, data, s.UserData)) return false;
  }
  tpdu = BuildSubmit(s);
  return true;
}

}  // namespace smskit
