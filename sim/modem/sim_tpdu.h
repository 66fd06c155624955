// The octet work the modem simulator does on short messages (GSM 03.40, 03.38, 03.41): read an
// SMS-SUBMIT, build an SMS-DELIVER and an SMS-STATUS-REPORT, and show them in the text-mode form of
// GSM 07.05. It is written apart from the library's codec on purpose: the simulator is the peer the
// driver and codec are tested against, and a peer that shared their code would share their faults.
// Every reader checks its bounds and reports a malformed TPDU as false.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace smskit::simtpdu {

// GSM 03.40 §9.2.3.1 TP-MTI values.
inline constexpr int kMtiDeliver = 0;
inline constexpr int kMtiSubmit = 1;
inline constexpr int kMtiStatusReport = 2;
// GSM 03.40 §9.2.3.5 TP-SRR, §9.2.3.23 TP-UDHI, §9.2.3.2 TP-MMS (set: no more messages waiting).
inline constexpr std::uint8_t kSrrBit = 0x20;
inline constexpr std::uint8_t kUdhiBit = 0x40;
inline constexpr std::uint8_t kMmsBit = 0x04;
// GSM 04.08 §10.5.4.7 type of address: international / unknown number, ISDN numbering plan.
inline constexpr std::uint8_t kTypeInternational = 0x91;
inline constexpr std::uint8_t kTypeUnknown = 0x81;
inline constexpr std::uint8_t kTypeAlphanumeric = 0xD0;

std::string ToHex(std::string_view octets);
// False on an odd length or a character that is not a hexadecimal digit.
bool FromHex(std::string_view text, std::string& octets);

// GSM 03.38 §6.2.1 septet packing of GSM codes (one per byte, 0-127).
std::string PackSeptets(std::string_view codes);
std::string UnpackSeptets(std::string_view octets, std::size_t septets);

// GSM 03.38 §4: 0 = default alphabet, 1 = 8-bit data, 2 = UCS-2; and the message class, or -1.
int Alphabet(std::uint8_t dcs);
int MessageClass(std::uint8_t dcs);

// Address field of GSM 03.40 §9.1.2.5: "+digits" for international numbers, digits otherwise.
std::string EncodeAddress(std::string_view text);
bool DecodeAddress(std::string_view tpdu, std::size_t& pos, std::string& text, std::uint8_t& type);
// The service-centre field that precedes a TPDU in PDU mode (GSM 04.11 RP address, length in octets).
std::string EncodeScaField(std::string_view text);
bool DecodeScaField(std::string_view pdu, std::size_t& pos, std::string& text);
// Text of an address as GSM 07.05 shows it, with its type-of-address number (145, 129, ...).
std::uint8_t AddressType(std::string_view text);

// A service-centre time stamp (GSM 03.40 §9.2.3.11): local time and zone in quarter hours.
struct TStamp {
  int Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
  int Zone = 0;
};
std::string EncodeStamp(const TStamp& stamp);  // seven octets
bool DecodeStamp(std::string_view octets, TStamp& stamp);
std::string TextStamp(const TStamp& stamp);  // "yy/MM/dd,hh:mm:ss+zz"
bool ParseTextStamp(std::string_view text, TStamp& stamp);

struct TSubmit {
  std::uint8_t FO = 0x01, MR = 0, PID = 0, DCS = 0;
  std::string DA;
  std::uint8_t DAType = kTypeUnknown;
  std::string VP;        // the validity-period octets as they stood (0, 1 or 7)
  std::string UserData;  // TP-UDL followed by TP-UD, exactly as long as TP-UDL says
};
bool ParseSubmit(std::string_view tpdu, TSubmit& submit);
std::string BuildSubmit(const TSubmit& submit);

struct TDeliver {
  std::uint8_t FO = kMmsBit, PID = 0, DCS = 0;
  std::string OA;
  std::uint8_t OAType = kTypeUnknown;
  TStamp SCTS;
  std::string UserData;  // TP-UDL followed by TP-UD
};
bool ParseDeliver(std::string_view tpdu, TDeliver& deliver);
std::string BuildDeliver(const TDeliver& deliver);

struct TStatusReport {
  std::uint8_t FO = 0x06, MR = 0, ST = 0;
  std::string RA;
  std::uint8_t RAType = kTypeUnknown;
  TStamp SCTS, DT;
};
bool ParseStatusReport(std::string_view tpdu, TStatusReport& report);
std::string BuildStatusReport(const TStatusReport& report);

// The user data for a text: GSM codes packed with the default alphabet, octets otherwise
// (`data` holds the codes or the octets; the result starts with TP-UDL).
std::string BuildUserData(std::uint8_t dcs, std::string_view data);
// The user data of a TPDU as GSM 07.05 text mode shows it: GSM codes for the default alphabet
// without a header, hexadecimal text otherwise; `length` gets the <length> field (characters or octets).
std::string UserDataText(std::uint8_t fo, std::uint8_t dcs, std::string_view userData, int& length);
// The user data for the octets of TP-UD as GSM 07.05 text mode gives them in hexadecimal (with a
// header, or 8-bit or UCS-2 data); false when they cannot be TP-UD.
bool HexUserData(std::uint8_t dcs, std::string_view octets, std::string& userData);
// The number of octets that TP-UDL announces, or npos when it is out of range.
std::size_t UserDataOctets(std::uint8_t dcs, std::uint8_t udl);

// A GSM 03.41 §9.3 cell broadcast page: 88 octets, content of the default alphabet padded with CR.
struct TBroadcastPage {
  int SerialNumber = 0;
  int MessageId = 0;
  std::uint8_t DCS = 0x01;  // GSM 03.38 §5: English, default alphabet
  int Page = 1, Pages = 1;
  std::string Text;  // GSM codes (at most 93) or, for an 8-bit or UCS-2 coding, octets (at most 82)
};
std::string BuildBroadcastPage(const TBroadcastPage& page);
// The alphabet of a cell broadcast coding scheme (GSM 03.38 §5): 0 default, 1 8-bit, 2 UCS-2.
int BroadcastAlphabet(std::uint8_t dcs);

}  // namespace smskit::simtpdu
