// The GSM equipment models TGSM can drive, and what sets each apart: one row of data per model.
// No model detection takes place; the application chooses the model in TGSM::Equipment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "smskit/commconnect/comm_settings.h"
#include "smskit/platform/set.h"

namespace smskit {

enum TGSMEquipment {
  eqA1, eqM1, eqM20, eqGM12, eqNokia6210, eqNokia6650, eqNokia9110,
  eqM35, eqS25, eqT260, eqWaveCom, eqTC35, eqFasttrack
};
using TGSMEquipmentSet = TSet<TGSMEquipment>;
inline constexpr std::size_t kGSMEquipmentCount = 13;

// AT+CMGF values.
inline constexpr std::uint8_t kSMSFormatPDU = 0;
inline constexpr std::uint8_t kSMSFormatText = 1;
using TSMSFormats = TSet<std::uint8_t>;

// How a model reports network registration while the session is set up.
enum TGSMRegistration {
  regCREG,  // AT+CREG? and AT+CREG=1
  regCSQ,   // AT+CSQ (the signal quality stands for the registration)
  regNone
};

// How a model's AT+CUSD strings are coded (GSM 07.07 §7.15, USSD: ussd.h).
enum TUSSDCoding {
  ussdPlain,      // the text itself in the TE character set; UCS-2 answers (data coding 0x48) as hex
  ussdPackedHex,  // GSM 7-bit text packed as TS 23.038 §6.1.2.3 says, as hexadecimal digits
  ussdUCS2Hex,    // every string as UCS-2, four hexadecimal digits a character
};

// One model: what sets it apart from a plain GSM 07.05/07.07 device. The defaults are that plain
// device; a row names only what differs.
struct TGSMEquipmentInfo {
  TGSMEquipment Equipment;
  const char* ShortName;
  const char* LongName;
  bool PDUMode = true;
  bool TextMode = true;
  bool SCAinPDU = true;                  // PDUs exchanged with the device begin with a service-centre field
  TBaudrate DefaultBaudrate = br19200;   // SetDefaults
  const char* SwitchOff = nullptr;       // power-off command
  // Open sequence.
  bool SkipPIN = false;                  // no PIN query at all
  bool WaitWind = false;                 // AT+WIND=12 first, +WIND: 4 awaited after a PIN; +WIND lines mean start-up
  bool LongPINTimeout = false;           // the PIN command waits kPINRecTimeout
  bool PausePIN = false;                 // kPINPause after a PIN
  TGSMRegistration Registration = regCREG;  // regCSQ: +CSQ lines stand for the registration too
  const char* ServiceLevel = nullptr;    // AT+CSMS=n sent after the format
  const char* Storage = nullptr;         // storage name taken after the open instead of the device's
  bool ExtendedErrors = false;           // AT+CMEE=1 when ExtendedErrorMsg is set
  // The length AT+CMGS gives in PDU mode: this number, or (when 0) the TPDU's octets, i.e. the
  // PDU's octets without the service-centre field when the PDU has one.
  int FixedCMGSLength = 0;
  // Message operations.
  bool ForceRelativeVPF = false;   // text mode: a submit without validity is sent as relative format
  unsigned SendRecTimeout = 0;     // RecTimeout for the prompt of AT+CMGS in text mode (ms), 0 to keep it
  unsigned SendPause = 0;          // ms after a send
  unsigned ReadPause = 0;          // ms after a read, also after a failed one
  bool ListNeedsStatus = false;    // AT+CMGL takes no default list: a negative filter becomes 0
  bool EmptyListIsError = false;   // AT+CMGL answers an error when nothing matches: not a failure
  bool SplitMTStorage = false;     // +CMTI on "MT": index 1-10 are "SM", from 11 on "ME" (index - 10)
  int RevisionLine = 0;            // MEId(3) takes this answer line (0-based) when the answer has more
  // Unsolicited lines.
  bool StoredReportAsCDS = false;  // "+CDS: <mem>,<index>" announces a stored status report
  TUSSDCoding USSDCoding = ussdPlain;
};

inline constexpr unsigned kPINRecTimeout = 15000;  // ms, RecTimeout for the PIN on slow SIMs
inline constexpr unsigned kPINPause = 2500;        // ms, after a PIN on the early Siemens models
inline constexpr unsigned kWindTimeout = 60000;    // ms, for +WIND: 4 after a PIN
inline constexpr unsigned kSendPause = 100;        // ms, after a send on the models that need it
inline constexpr unsigned kReadPause = 500;        // ms, after a read on the models that need it
inline constexpr unsigned kNokiaSendRecTimeout = 5000;

// In TGSMEquipment order.
inline constexpr std::array<TGSMEquipmentInfo, kGSMEquipmentCount> GSMEquipmentTable = {{
    {.Equipment = eqA1, .ShortName = "A1", .LongName = "Siemens A1", .TextMode = false, .SwitchOff = "AT^SMSO",
     .FixedCMGSLength = 165},
    {.Equipment = eqM1, .ShortName = "M1", .LongName = "Siemens M1", .TextMode = false, .SCAinPDU = false,
     .PausePIN = true, .FixedCMGSLength = 164},
    {.Equipment = eqM20, .ShortName = "M20", .LongName = "Siemens M20", .SwitchOff = "AT^SMSO", .PausePIN = true,
     .ServiceLevel = "AT+CSMS=0", .ForceRelativeVPF = true, .SendPause = kSendPause, .ReadPause = kReadPause},
    {.Equipment = eqGM12, .ShortName = "GM12", .LongName = "Ericsson GM12", .TextMode = false,
     .DefaultBaudrate = br9600, .SwitchOff = "AT+CFUN=0", .Storage = "\"ME\"", .SendPause = kSendPause,
     .ReadPause = kReadPause, .ListNeedsStatus = true},
    {.Equipment = eqNokia6210, .ShortName = "Nokia6210", .LongName = "Nokia 6210", .DefaultBaudrate = br115200,
     .SkipPIN = true, .SendRecTimeout = kNokiaSendRecTimeout},
    {.Equipment = eqNokia6650, .ShortName = "Nokia6650", .LongName = "Nokia 6650", .DefaultBaudrate = br115200,
     .SkipPIN = true, .SplitMTStorage = true, .RevisionLine = 3, .USSDCoding = ussdUCS2Hex},
    {.Equipment = eqNokia9110, .ShortName = "Nokia9110", .LongName = "Nokia 9110", .PDUMode = false,
     .SCAinPDU = false, .SkipPIN = true, .Registration = regNone, .FixedCMGSLength = 164},
    {.Equipment = eqM35, .ShortName = "M35", .LongName = "Siemens M35", .SwitchOff = "AT^SMSO",
     .LongPINTimeout = true, .ServiceLevel = "AT+CSMS=1", .ExtendedErrors = true, .SendPause = kSendPause,
     .ReadPause = kReadPause},
    {.Equipment = eqS25, .ShortName = "S25", .LongName = "Siemens S25", .SwitchOff = "AT^SMSO",
     .LongPINTimeout = true, .ExtendedErrors = true, .SendPause = kSendPause, .ReadPause = kReadPause},
    {.Equipment = eqT260, .ShortName = "T260", .LongName = "Motorola T260", .TextMode = false,
     .DefaultBaudrate = br57600, .SkipPIN = true, .Registration = regCSQ, .ExtendedErrors = true,
     .SendPause = kSendPause, .ReadPause = kReadPause, .StoredReportAsCDS = true, .USSDCoding = ussdUCS2Hex},
    {.Equipment = eqWaveCom, .ShortName = "WaveCom", .LongName = "WaveCom", .TextMode = false, .SCAinPDU = false,
     .DefaultBaudrate = br9600, .WaitWind = true, .LongPINTimeout = true, .SendPause = kSendPause,
     .EmptyListIsError = true, .USSDCoding = ussdPackedHex},
    {.Equipment = eqTC35, .ShortName = "TC35", .LongName = "Siemens TC35", .SwitchOff = "AT^SMSO",
     .LongPINTimeout = true, .ForceRelativeVPF = true, .SendPause = kSendPause, .ReadPause = kReadPause},
    {.Equipment = eqFasttrack, .ShortName = "Fasttrack", .LongName = "Wavecom Fasttrack", .WaitWind = true,
     .LongPINTimeout = true, .SendPause = kSendPause, .ListNeedsStatus = true, .EmptyListIsError = true,
     .USSDCoding = ussdPackedHex},
}};

constexpr const TGSMEquipmentInfo& GSMEquipmentInfo(TGSMEquipment eq) {
  return GSMEquipmentTable[static_cast<std::size_t>(eq)];
}

inline constexpr std::array<const char*, kGSMEquipmentCount> GSMEquipmentShortName = [] {
  std::array<const char*, kGSMEquipmentCount> names{};
  for (std::size_t i = 0; i < kGSMEquipmentCount; ++i) names[i] = GSMEquipmentTable[i].ShortName;
  return names;
}();
inline constexpr std::array<const char*, kGSMEquipmentCount> GSMEquipmentLongName = [] {
  std::array<const char*, kGSMEquipmentCount> names{};
  for (std::size_t i = 0; i < kGSMEquipmentCount; ++i) names[i] = GSMEquipmentTable[i].LongName;
  return names;
}();

// The models that take each message format.
inline constexpr TGSMEquipmentSet PDUModeEquipment = [] {
  TGSMEquipmentSet s;
  for (const auto& e : GSMEquipmentTable)
    if (e.PDUMode) s.Include(e.Equipment);
  return s;
}();
inline constexpr TGSMEquipmentSet TextModeEquipment = [] {
  TGSMEquipmentSet s;
  for (const auto& e : GSMEquipmentTable)
    if (e.TextMode) s.Include(e.Equipment);
  return s;
}();

// The formats (kSMSFormatPDU, kSMSFormatText) a model takes.
TSMSFormats SupportedSMSFormats(TGSMEquipment eq);

// The model whose short name equals `name` in any letter case; EGSMError "Bad equipment name"
// otherwise (long names are not accepted).
TGSMEquipment Str2GMSEquipment(const std::string& name);

}  // namespace smskit
