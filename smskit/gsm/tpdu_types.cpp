#include "smskit/gsm/tpdu_types.h"

#include "smskit/connect/helpers.h"
#include "smskit/gsm/octet_cursor.h"

namespace smskit {

namespace {

// Octets of an address field for an address text, and of the longest user data.
std::size_t AddressOctets(const std::string& a) { return 2 + (a.size() + 1) / 2; }
// One length octet goes ahead of the user data.
constexpr std::size_t kUDOctets = 1 + kMaxUDOctets;
// Six octets of date and time and one of time zone, two digits each: 2003-03-05 14:07:09 at zone 4
// is 30 30 50 41 70 90 40.
constexpr std::size_t kStampOctets = 7;

}  // namespace

// ---- SMS-SUBMIT (GSM 03.40 §9.2.2.2) ---------------------------------------------------------

std::string TSMSSubmit::EncodePDU() const {
  std::string out;
  // Only a capacity estimate: the leading 1 stands for an empty service centre field, and the
  // string still grows if more is written. AddressOctets("+15551234567") gives 2 + 13 / 2 = 8: a
  // length octet, a type octet and 11 digits in six octets.
  out.reserve(1 + 2 + AddressOctets(DA) + 2 + kStampOctets + kUDOctets);
  EncodeSCAField(out);
  out.push_back(static_cast<char>(PDUType));
  out.push_back(static_cast<char>(MR));
  AppendODA(out, DA);
  out.push_back(static_cast<char>(PID));
  out.push_back(static_cast<char>(DCS));
  // PDUType decides what is written, whatever VP holds: one octet for relative, seven for
  // absolute. With 0x01 (no validity period) or 0x09 (reserved format) the user data follows DCS
  // directly.
  switch (GetPDUType2Bits(kBitsValidityFormat)) {
    case kVpfRelative:
      out.push_back(static_cast<char>(DTToValPer(VP)));
      break;
    case kVpfAbsolute:
      AppendStamp(out, VP, VPTimeZone);
      break;
    default:
      break;
  }
  AppendUD(out);
  return out;
}

void TSMSSubmit::DecodePDU(std::string_view pdu) {
  TOctetReader r(pdu);
  if (HasSCAField()) DecodeSCAField(r);
  PDUType = r.Octet();
  MR = r.Octet();
  DA = ReadODA(r);
  PID = r.Octet();
  DCS = r.Octet();
  switch (GetPDUType2Bits(kBitsValidityFormat)) {
    case kVpfRelative:
      VP = ValPerToDT(r.Octet());
      break;
    case kVpfAbsolute:
      ReadStamp(r, VP, VPTimeZone);
      break;
    // VP and VPTimeZone keep their previous values here, which matters when an object is decoded
    // into twice.
    default:
      break;
  }
  ReadUD(r);
}

// ---- SMS-DELIVER (GSM 03.40 §9.2.2.1) --------------------------------------------------------

std::string TSMSDeliver::EncodePDU() const {
  std::string out;
  out.reserve(1 + 1 + AddressOctets(OA) + 2 + kStampOctets + kUDOctets);
  EncodeSCAField(out);
  out.push_back(static_cast<char>(PDUType));
  AppendODA(out, OA);
  out.push_back(static_cast<char>(PID));
  out.push_back(static_cast<char>(DCS));
  AppendStamp(out, SCTS, SCTSTimeZone);
  AppendUD(out);
  return out;
}

void TSMSDeliver::DecodePDU(std::string_view pdu) {
  TOctetReader r(pdu);
  if (HasSCAField()) DecodeSCAField(r);
  PDUType = r.Octet();
  OA = ReadODA(r);
  PID = r.Octet();
  DCS = r.Octet();
  ReadStamp(r, SCTS, SCTSTimeZone);
  ReadUD(r);
}

// ---- SMS-STATUS-REPORT (GSM 03.40 §9.2.2.3) --------------------------------------------------

std::string TSMSStatusReport::EncodePDU() const {
  std::string out;
  out.reserve(1 + 2 + AddressOctets(RA) + 2 * kStampOctets + 1);
  EncodeSCAField(out);
  out.push_back(static_cast<char>(PDUType));
  out.push_back(static_cast<char>(MR));
  AppendODA(out, RA);
  AppendStamp(out, SCTS, SCTSTimeZone);
  AppendStamp(out, DT, DTTimeZone);
  out.push_back(static_cast<char>(ST));
  return out;
}

void TSMSStatusReport::DecodePDU(std::string_view pdu) {
  TOctetReader r(pdu);
  if (HasSCAField()) DecodeSCAField(r);
  PDUType = r.Octet();
  MR = r.Octet();
  RA = ReadODA(r);
  ReadStamp(r, SCTS, SCTSTimeZone);
  ReadStamp(r, DT, DTTimeZone);
  ST = r.Octet();
}

// ---- SMS-COMMAND (GSM 03.40 §9.2.2.4) --------------------------------------------------------

std::string TSMSCommand::EncodePDU() const {
  std::string out;
  out.reserve(1 + 5 + AddressOctets(DA) + kUDOctets);
  EncodeSCAField(out);
  out.push_back(static_cast<char>(PDUType));
  out.push_back(static_cast<char>(MR));
  out.push_back(static_cast<char>(PID));
  out.push_back(static_cast<char>(CT));
  out.push_back(static_cast<char>(MN));
  AppendODA(out, DA);
  AppendUD(out);
  return out;
}

void TSMSCommand::DecodePDU(std::string_view pdu) {
  TOctetReader r(pdu);
  if (HasSCAField()) DecodeSCAField(r);
  PDUType = r.Octet();
  MR = r.Octet();
  PID = r.Octet();
  CT = r.Octet();
  MN = r.Octet();
  DA = ReadODA(r);
  // DCS is not on the wire here, so the caller sets it before decoding; ReadUD works with the
  // value the object already holds.
  ReadUD(r);
}

// ---- SMS-DELIVER-REPORT and SMS-SUBMIT-REPORT (GSM 03.40 §9.2.2.1a, §9.2.2.2a) ---------------

void TSMSDeliverReport::AppendOptional(std::string& out) const {
  if (GetPresentBit(kPIBitPID)) out.push_back(static_cast<char>(PID));
  if (GetPresentBit(kPIBitDCS)) out.push_back(static_cast<char>(DCS));
  if (GetPresentBit(kPIBitUD)) AppendUD(out);
}

void TSMSDeliverReport::ReadOptional(TOctetReader& r) {
  // PI must already be stored, since it alone tells which octets follow: with PI 0x01 a single PID
  // octet ends the TPDU.
  if (GetPresentBit(kPIBitPID)) PID = r.Octet();
  if (GetPresentBit(kPIBitDCS)) DCS = r.Octet();
  if (GetPresentBit(kPIBitUD)) ReadUD(r);
}

std::string TSMSDeliverReport::EncodePDU() const {
  std::string out;
  out.reserve(1 + 4 + kUDOctets);
  EncodeSCAField(out);
  out.push_back(static_cast<char>(PDUType));
  out.push_back(static_cast<char>(PI));
  AppendOptional(out);
  return out;
}

void TSMSDeliverReport::DecodePDU(std::string_view pdu) {
  TOctetReader r(pdu);
  if (HasSCAField()) DecodeSCAField(r);
  PDUType = r.Octet();
  PI = r.Octet();
  ReadOptional(r);
}

std::string TSMSSubmitReport::EncodePDU() const {
  std::string out;
  out.reserve(1 + 4 + kStampOctets + kUDOctets);
  EncodeSCAField(out);
  out.push_back(static_cast<char>(PDUType));
  out.push_back(static_cast<char>(PI));
  AppendStamp(out, SCTS, SCTSTimeZone);
  AppendOptional(out);
  return out;
}

void TSMSSubmitReport::DecodePDU(std::string_view pdu) {
  TOctetReader r(pdu);
  if (HasSCAField()) DecodeSCAField(r);
  PDUType = r.Octet();
  PI = r.Octet();
  // The stamp is there whatever PI says, so it is read ahead of the optional fields.
  ReadStamp(r, SCTS, SCTSTimeZone);
  ReadOptional(r);
}

// ---- factory -----------------------------------------------------------------------------------

std::unique_ptr<TSMS2> CreateSMS(const TGSMLink* gsm, std::string_view pduText, TSMSDirection direction) {
  if (pduText.empty()) return nullptr;
  std::string pdu = Hex2Bin(pduText);
  std::size_t first = 0;  // 0-based position of the first octet
  if (gsm == nullptr || gsm->SCAinPDU()) first = static_cast<std::uint8_t>(pdu[0]) + 1u;
  if (first >= pdu.size()) return nullptr;
  std::unique_ptr<TSMS2> sms;
  switch (static_cast<std::uint8_t>(pdu[first]) & 3) {
    case kMtiDeliver:
      sms = direction == sdFromNetwork ? std::unique_ptr<TSMS2>(new TSMSDeliver) : std::unique_ptr<TSMS2>(new TSMSDeliverReport);
      break;
    case kMtiSubmit:
      sms = direction == sdFromNetwork ? std::unique_ptr<TSMS2>(new TSMSSubmitReport) : std::unique_ptr<TSMS2>(new TSMSSubmit);
      break;
    case kMtiStatusReport:
      sms = direction == sdFromNetwork ? std::unique_ptr<TSMS2>(new TSMSStatusReport) : std::unique_ptr<TSMS2>(new TSMSCommand);
      break;
    default:
      return nullptr;
  }
  sms->GSM = gsm;
  if (gsm != nullptr) sms->SCA = gsm->GetSCA();
  sms->DecodePDU(pdu);
  return sms;
}

std::unique_ptr<TSMS2> TSMS2::CreateSMS(const TGSMLink* gsm, std::string_view pduText, TSMSDirection direction) {
  return smskit::CreateSMS(gsm, pduText, direction);
}

}  // namespace smskit
