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

struct TGSMEquipmentInfo {
  TGSMEquipment Equipment;
  const char* ShortName;
  const char* LongName;
  bool PDUMode;
  bool TextMode;
  bool SCAinPDU;               // PDUs exchanged with the device begin with a service-centre field
  TBaudrate DefaultBaudrate;   // SetDefaults
  const char* SwitchOff;       // power-off command, or nullptr
  // Open sequence.
  bool SkipPIN;                // no PIN query at all
  bool WaitWind;               // AT+WIND=12 first, and +WIND: 4 awaited after a PIN
  bool LongPINTimeout;         // the PIN command waits kPINRecTimeout
  bool PausePIN;               // kPINPause after a PIN
  TGSMRegistration Registration;
  const char* ServiceLevel;    // AT+CSMS=n sent after the format, or nullptr
  const char* Storage;         // storage name taken after the open instead of the device's, or nullptr
  bool ExtendedErrors;         // AT+CMEE=1 when ExtendedErrorMsg is set
  // The length AT+CMGS gives in PDU mode: this number, or (when 0) the TPDU's octets, i.e. the
  // PDU's octets without the service-centre field when the PDU has one.
  int FixedCMGSLength;
};

inline constexpr unsigned kPINRecTimeout = 15000;  // ms, RecTimeout for the PIN on slow SIMs
inline constexpr unsigned kPINPause = 2500;        // ms, after a PIN on the early Siemens models
inline constexpr unsigned kWindTimeout = 60000;    // ms, for +WIND: 4 after a PIN

// In TGSMEquipment order.
inline constexpr std::array<TGSMEquipmentInfo, kGSMEquipmentCount> GSMEquipmentTable = {{
    // eq            short        long                 PDU    text   SCA    baud      switch-off
    //               skipPIN wind   longPIN pause  registration csms         storage  cmee  CMGS length
    {eqA1, "A1", "Siemens A1", true, false, true, br19200, "AT^SMSO",
     false, false, false, false, regCREG, nullptr, nullptr, false, 165},
    {eqM1, "M1", "Siemens M1", true, false, false, br19200, nullptr,
     false, false, false, true, regCREG, nullptr, nullptr, false, 164},
    {eqM20, "M20", "Siemens M20", true, true, true, br19200, "AT^SMSO",
     false, false, false, true, regCREG, "AT+CSMS=0", nullptr, false, 0},
    {eqGM12, "GM12", "Ericsson GM12", true, false, true, br9600, "AT+CFUN=0",
     false, false, false, false, regCREG, nullptr, "\"ME\"", false, 0},
    {eqNokia6210, "Nokia6210", "Nokia 6210", true, true, true, br115200, nullptr,
     true, false, false, false, regCREG, nullptr, nullptr, false, 0},
    {eqNokia6650, "Nokia6650", "Nokia 6650", true, true, true, br115200, nullptr,
     true, false, false, false, regCREG, nullptr, nullptr, false, 0},
    {eqNokia9110, "Nokia9110", "Nokia 9110", false, true, false, br19200, nullptr,
     true, false, false, false, regNone, nullptr, nullptr, false, 164},
    {eqM35, "M35", "Siemens M35", true, true, true, br19200, "AT^SMSO",
     false, false, true, false, regCREG, "AT+CSMS=1", nullptr, true, 0},
    {eqS25, "S25", "Siemens S25", true, true, true, br19200, "AT^SMSO",
     false, false, true, false, regCREG, nullptr, nullptr, true, 0},
    {eqT260, "T260", "Motorola T260", true, false, true, br57600, nullptr,
     true, false, false, false, regCSQ, nullptr, nullptr, true, 0},
    {eqWaveCom, "WaveCom", "WaveCom", true, false, false, br9600, nullptr,
     false, true, true, false, regCREG, nullptr, nullptr, false, 0},
    {eqTC35, "TC35", "Siemens TC35", true, true, true, br19200, "AT^SMSO",
     false, false, true, false, regCREG, nullptr, nullptr, false, 0},
    {eqFasttrack, "Fasttrack", "Wavecom Fasttrack", true, true, true, br19200, nullptr,
     false, true, true, false, regCREG, nullptr, nullptr, false, 0},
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
