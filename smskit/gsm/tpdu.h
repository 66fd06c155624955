// SMS transfer protocol data units (GSM 03.40 §9.2) as plain data objects: the root `TSMS` (PDU
// text, septet and bit helpers), `TSMS2` (the fields and field codecs every TPDU type shares) and the
// factory `CreateSMS`. The six concrete types are in tpdu_types.h, the cell broadcast page in
// cell_broadcast.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "smskit/gsm/septets.h"
#include "smskit/platform/datetime.h"

namespace smskit {

class TOctetReader;

// What the codec needs of the GSM driver a message is linked to: whether its PDUs begin with a
// service centre address field, and its service centre address.
class TGSMLink {
 public:
  virtual ~TGSMLink() = default;
  virtual bool SCAinPDU() const = 0;
  virtual std::string GetSCA() const = 0;
};

// Which way a PDU travels, which decides what its message type means.
enum TSMSDirection {
  sdFromNetwork,  // service centre to device: SMS-DELIVER, SMS-SUBMIT-REPORT, SMS-STATUS-REPORT
  sdToNetwork,    // device to service centre: SMS-DELIVER-REPORT, SMS-SUBMIT, SMS-COMMAND
};

// GSM 03.40 §9.2.3.1 TP-Message-Type-Indicator (bits 0-1 of the first octet).
inline constexpr int kMtiDeliver = 0;        // also SMS-DELIVER-REPORT
inline constexpr int kMtiSubmit = 1;         // also SMS-SUBMIT-REPORT
inline constexpr int kMtiStatusReport = 2;   // also SMS-COMMAND
// Bit numbers of the first octet (GSM 03.40 §9.2.3).
inline constexpr int kBitRejectDuplicates = 2;   // TP-RD / TP-MMS
inline constexpr int kBitsValidityFormat = 3;    // TP-VPF, two bits
inline constexpr int kBitStatusReport = 5;       // TP-SRR / TP-SRI / TP-SRQ
inline constexpr int kBitUDHI = 6;               // TP-UDHI
inline constexpr int kBitReplyPath = 7;          // TP-RP
// GSM 03.40 §9.2.3.3 TP-Validity-Period-Format values.
inline constexpr int kVpfNone = 0;
inline constexpr int kVpfReserved = 1;
inline constexpr int kVpfRelative = 2;
inline constexpr int kVpfAbsolute = 3;
// GSM 03.40 §9.2.3.16: user data capacity.
inline constexpr std::size_t kMaxUDSeptets = 160;
inline constexpr std::size_t kMaxUDOctets = 140;
// GSM 03.40 §9.1.2.5 type-of-address octets.
inline constexpr std::uint8_t kToaUnknown = 0x81;        // unknown type, ISDN plan
inline constexpr std::uint8_t kToaInternational = 0x91;  // "+"
inline constexpr std::uint8_t kToaNational = 0xA1;       // "#"
inline constexpr std::uint8_t kToaAlphanumericMask = 0xF0;
inline constexpr std::uint8_t kToaAlphanumeric = 0xD0;   // type of number 101
// GSM 03.40 §9.1.2.5: at most 10 address octets, 20 digits.
inline constexpr std::size_t kMaxAddressDigits = 20;

// True when the data coding scheme selects the 7-bit default alphabet. Only bits 3-2 are
// examined, in every coding group (GSM 03.38 §4).
constexpr bool Is7Bit(std::uint8_t dcs) { return (dcs & 0x0C) == 0; }

class TSMS {
 public:
  virtual ~TSMS() = default;

  // The GSM driver this message is linked to; not owned, may be null.
  const TGSMLink* GSM = nullptr;

  // The TPDU octets, and back. Decoding raises EGSMError for a TPDU shorter than its fields.
  virtual std::string EncodePDU() const = 0;
  virtual void DecodePDU(std::string_view pdu) = 0;

  // The TPDU as hexadecimal text.
  std::string GetPDU() const;
  void SetPDU(std::string_view hex);

  static std::string EncodeString(std::string_view s, bool packed) {
    return smskit::EncodeString(s, packed);
  }
  static std::string DecodeString(std::string_view d, bool packed) {
    return smskit::DecodeString(d, packed);
  }
  static std::uint8_t Byte2BCD(std::uint8_t b) { return smskit::Byte2BCD(b); }
  static std::uint8_t BCD2Byte(std::uint8_t o) { return smskit::BCD2Byte(o); }
  static bool GetBit(std::uint8_t b, int n) { return smskit::GetBit(b, n); }
  static void SetBit(std::uint8_t& b, int n, bool v) { smskit::SetBit(b, n, v); }
  static int Get2Bits(std::uint8_t b, int n) { return smskit::Get2Bits(b, n); }
  static void Set2Bits(std::uint8_t& b, int n, int v) { smskit::Set2Bits(b, n, v); }

  // The user data `ud` read as UCS-2 (high byte first; an odd last byte is ignored), and back.
  static std::u16string UCS2ToWide(std::string_view ud);
  static std::string WideToUCS2(std::u16string_view w);

 protected:
  // Whether PDUs carry a service centre address field: always, unless the linked driver says not.
  bool HasSCAField() const { return GSM == nullptr || GSM->SCAinPDU(); }
};

class TSMS2 : public TSMS {
 public:
  std::string SCA;            // as decoded or copied from the linked driver; never encoded
  std::uint8_t PDUType = 0;   // the first octet, bit for bit
  std::uint8_t DCS = 0;       // TP-DCS; also decides the coding of UD
  // GSM codes one per byte (7-bit coding) or octets, user data header included. With 7-bit coding
  // and TP-UDHI set, the header octets come first and the GSM codes of the text follow.
  std::string UD;

  bool GetPDUTypeBit(int bit) const { return smskit::GetBit(PDUType, bit); }
  void SetPDUTypeBit(int bit, bool v) { smskit::SetBit(PDUType, bit, v); }
  int GetPDUType2Bits(int bit) const { return smskit::Get2Bits(PDUType, bit); }
  void SetPDUType2Bits(int bit, int v) { smskit::Set2Bits(PDUType, bit, v); }

  void SetSCA(std::string_view text) { SCA = text; }

  // Address field (length in digits, type of address, semi-octets) of an address text: "+" prefix
  // for an international number, "#" for a national one, none for unknown. Besides 0-9 the digits
  // may hold *, #, a, b, c (BCD codes 0xA-0xE of GSM 03.40 §9.1.2.3); any other character, or more
  // than 20 digits, raises EGSMError.
  static std::string EncodeODA(std::string_view address);
  // Decode the address field at `pos` (1-based, moved past the field, which holds ceil(length / 2)
  // octets for every type). Semi-octets 0xA-0xE read as *, #, a, b, c, the inverse of EncodeODA.
  // Alphanumeric addresses decode to ISO text. EGSMError when the field runs past the end of `pdu`.
  static std::string DecodeODA(std::string_view pdu, std::size_t& pos);
  // Decode the service centre address field at `pos` (1-based, moved past the field). An empty
  // field gives the linked driver's SCA, or an empty text without one.
  std::string DecodeSCA(std::string_view pdu, std::size_t& pos) const;

  // TP-UDL and TP-UD of UD under DCS. Without a header at most 160 septets or 140 octets are taken
  // (longer user data is cut). With 7-bit coding and a header (TP-UDHI), the header is carried as
  // octets, fill bits pad it to a septet boundary and the text septets follow (GSM 03.40
  // §9.2.3.24); TP-UDL counts the septets of the whole. EGSMError when the header is longer than UD.
  std::string EncodeUD() const;
  // Sets UD from TP-UDL and TP-UD (`rest` starts with TP-UDL). DCS and PDUType must be decoded first.
  void DecodeUD(std::string_view rest);

  // Six octets of semi-octet BCD: year mod 100, month, day, hour, minute, second.
  static std::string EncodeStamp(TDateTime t);
  // Years below 50 are 2000-2049, from 50 on 1950-1999. EConvertError for a field out of range,
  // EGSMError for fewer than six octets.
  static TDateTime DecodeStamp(std::string_view s);
  // The time-zone octet of a time stamp (quarter hours, bit 3 = negative), and back.
  static std::uint8_t EncodeTimeZone(std::int8_t zone);
  static std::int8_t DecodeTimeZone(std::uint8_t octet);
  // The AT text-mode form yy/MM/dd,hh:mm:ss+zz.
  static std::string EncodeTextStamp(TDateTime t, std::int8_t zone);
  // Raises EConvertError when a field is out of range or the zone is not a signed number.
  static TDateTime DecodeTextStamp(std::string_view text, std::int8_t& zone);

  std::u16string GetWideUD() const { return UCS2ToWide(UD); }
  void SetWideUD(std::u16string_view w) { UD = WideToUCS2(w); }

  // Whether the user data begins with a header (TP-UDHI).
  bool HasUDH() const { return GetPDUTypeBit(kBitUDHI); }

  // A new object of the class that fits the PDU (see the free CreateSMS in tpdu_types.h).
  static std::unique_ptr<TSMS2> CreateSMS(const TGSMLink* gsm, std::string_view pduText, TSMSDirection direction);

 protected:
  // Field codecs over a cursor / an output string, for the TPDU types.
  void EncodeSCAField(std::string& out) const;
  void DecodeSCAField(TOctetReader& r);
  static void AppendODA(std::string& out, std::string_view address);
  static std::string ReadODA(TOctetReader& r);
  void AppendUD(std::string& out) const;
  void ReadUD(TOctetReader& r);  // all remaining octets
  static void AppendStamp(std::string& out, TDateTime t, std::int8_t zone);  // seven octets
  static void ReadStamp(TOctetReader& r, TDateTime& t, std::int8_t& zone);
};

// Relative validity period (GSM 03.40 §9.2.3.12.1): duration in days to the octet, rounding down
// to the largest code whose duration does not exceed it, and back.
std::uint8_t DTToValPer(TDateTime duration);
TDateTime ValPerToDT(std::uint8_t code);


}  // namespace smskit
