// The equipment models the modem simulator speaks for: one row per model, naming only what sets it
// apart from a plain GSM 07.07 / 07.05 device.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace smskit {

// What a model makes of GPRS (GSM 07.07 §10): AT+CGREG and AT+CGATT.
enum TGprsSupport {
  gprsNone,       // the commands answer ERROR
  gprsNoService,  // the commands are known, but the device never attaches
  gprsService,    // attached and registered as the network is
};

// How a model codes the strings of its +CUSD lines (GSM 07.07 §7.15).
enum TSimUssdCoding {
  simUssdPlain,   // the text itself
  simUssdPacked,  // GSM 7-bit packed (TS 23.038 §6.1.2.3), as hexadecimal digits
  simUssdUcs2,    // UCS-2, four hexadecimal digits a character
};

// What a model does; the defaults are those of a plain device.
struct TModemDialect {
  const char* Name = "";          // the equipment short name, "TC35"
  const char* Manufacturer = "";  // AT+CGMI
  const char* Model = "";         // AT+CGMM
  const char* Revision = "";      // AT+CGMR; "\n" separates the lines of a multi-line answer
  const char* Serial = "";        // AT+CGSN (the IMEI)
  bool Pdu = true;                // AT+CMGF=0 accepted
  bool Text = true;               // AT+CMGF=1 accepted
  bool ScaInPdu = true;           // PDUs in AT+CMGS/+CMGR/+CMT begin with the service-centre field
  bool CheckCmgsLength = true;    // AT+CMGS=<n> must give the TPDU length (else the number is not read)
  bool Creg = true;               // understands AT+CREG and reports +CREG: n
  bool CsqIndication = false;     // announces registration changes by an unsolicited +CSQ line
  bool Wind = false;              // AT+WIND and the +WIND start-up indications after the PIN
  bool SiemensPowerOff = false;   // AT^SMSO
  bool ListNeedsStatus = false;   // AT+CMGL without a status answers ERROR
  bool EmptyListIsError = false;  // AT+CMGL that finds nothing answers +CMS ERROR: 321
  bool PrefixedIds = false;       // identification answers carry their "+CGMI: " prefix
  bool StoredReportAsCds = false; // a stored status report is announced "+CDS: <mem>,<index>", not +CDSI
  bool CpinWithoutOk = false;     // the AT+CPIN? answer ends after its +CPIN: line, without OK
  bool TakesScaField = false;     // without ScaInPdu: AT+CMGS/AT+CMGW also take a PDU with the field
  TGprsSupport Gprs = gprsNone;
  TSimUssdCoding UssdCoding = simUssdPlain;
  const char* Storages = "SM,ME"; // storages AT+CPMS accepts, comma-separated
  const char* DefaultStorage = "SM";
  int SmCapacity = 20;
  int MeCapacity = 50;
  const char* CnmiRanges = "(0-2),(0-3),(0,2),(0-2),(0,1)";  // the AT+CNMI=? answer after "+CNMI: "
};

// The thirteen dialects in the library's equipment order; FindModemDialect looks a name up
// case-insensitively (nullptr if unknown).
const std::vector<TModemDialect>& ModemDialects();
const TModemDialect* FindModemDialect(std::string_view name);

// What the model does differently from a plain device, one line each, for help texts.
std::vector<std::string> DescribeQuirks(const TModemDialect& dialect);

}  // namespace smskit
