// The six TPDU types of GSM 03.40 §9.2.2. The reports model the acknowledgement form (no
// failure-cause octet).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "smskit/gsm/tpdu.h"

namespace smskit {

// Device to service centre: SCA, FO, MR, DA, PID, DCS, validity period (by TP-VPF), UD.
class TSMSSubmit : public TSMS2 {
 public:
  TSMSSubmit() { PDUType = kMtiSubmit; }

  std::uint8_t PID = 0;
  std::string DA;
  std::uint8_t MR = 0;
  TDateTime VP = 0;              // days (relative format) or a point in time (absolute format)
  std::int8_t VPTimeZone = 0;    // quarter hours, absolute format only

  std::string EncodePDU() const override;
  void DecodePDU(std::string_view pdu) override;
};

// Service centre to device: SCA, FO, OA, PID, DCS, SCTS, UD.
class TSMSDeliver : public TSMS2 {
 public:
  TSMSDeliver() { PDUType = kMtiDeliver; }

  std::uint8_t PID = 0;
  std::string OA;
  TDateTime SCTS = 0;
  std::int8_t SCTSTimeZone = 0;

  std::string EncodePDU() const override;
  void DecodePDU(std::string_view pdu) override;
};

// Service centre to device: SCA, FO, MR, RA, SCTS, DT, ST. Octets after ST are ignored.
class TSMSStatusReport : public TSMS2 {
 public:
  TSMSStatusReport() { PDUType = kMtiStatusReport; }

  std::uint8_t MR = 0;
  std::string RA;
  TDateTime SCTS = 0;
  std::int8_t SCTSTimeZone = 0;
  TDateTime DT = 0;
  std::int8_t DTTimeZone = 0;
  std::uint8_t ST = 0;

  std::string EncodePDU() const override;
  void DecodePDU(std::string_view pdu) override;
};

// Device to service centre: SCA, FO, MR, PID, CT, MN, DA, command data (in UD, coded by DCS,
// which the TPDU itself does not carry).
class TSMSCommand : public TSMS2 {
 public:
  TSMSCommand() { PDUType = kMtiStatusReport; }

  std::uint8_t MR = 0;
  std::uint8_t PID = 0;
  std::uint8_t CT = 0;
  std::uint8_t MN = 0;
  std::string DA;

  std::string EncodePDU() const override;
  void DecodePDU(std::string_view pdu) override;
};

// GSM 03.40 §9.2.3.27 TP-Parameter-Indicator bits.
inline constexpr int kPIBitPID = 0;
inline constexpr int kPIBitDCS = 1;
inline constexpr int kPIBitUD = 2;

// Device to service centre: SCA, FO, PI, then PID, DCS and UD as PI announces them. Decoding leaves
// a field whose bit is clear at its previous value.
class TSMSDeliverReport : public TSMS2 {
 public:
  TSMSDeliverReport() { PDUType = kMtiDeliver; }

  std::uint8_t PI = 0;
  std::uint8_t PID = 0;

  bool GetPresentBit(int bit) const { return smskit::GetBit(PI, bit); }
  void SetPresentBit(int bit, bool v) { smskit::SetBit(PI, bit, v); }

  std::string EncodePDU() const override;
  void DecodePDU(std::string_view pdu) override;

 protected:
  void AppendOptional(std::string& out) const;
  void ReadOptional(TOctetReader& r);
};

// Service centre to device: SCA, FO, PI, SCTS, then PID, DCS and UD as PI announces them.
class TSMSSubmitReport : public TSMSDeliverReport {
 public:
  TSMSSubmitReport() { PDUType = kMtiSubmit; }

  TDateTime SCTS = 0;
  std::int8_t SCTSTimeZone = 0;

  std::string EncodePDU() const override;
  void DecodePDU(std::string_view pdu) override;
};

// A new object for a PDU in hexadecimal text: SMS-DELIVER, SMS-SUBMIT-REPORT or SMS-STATUS-REPORT
// from the network, SMS-DELIVER-REPORT, SMS-SUBMIT or SMS-COMMAND to it. Null for an empty text,
// a text too short for its service centre address field, or message type 3. Decoding errors
// (EGSMError, EConvertError) pass to the caller.
std::unique_ptr<TSMS2> CreateSMS(const TGSMLink* gsm, std::string_view pduText, TSMSDirection direction);

}  // namespace smskit
