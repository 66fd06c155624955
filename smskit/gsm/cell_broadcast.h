// One cell broadcast page of GSM 03.41 §9.3: a 6-octet header and 82 octets of content.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "smskit/gsm/tpdu.h"

namespace smskit {

// GSM 03.41 §9.3.
inline constexpr std::size_t kCBPageOctets = 88;
inline constexpr std::size_t kCBHeaderOctets = 6;
inline constexpr std::size_t kCBContentOctets = 82;
inline constexpr std::size_t kCBContentSeptets = 93;
inline constexpr char kCBFill = '\r';  // GSM 03.41 §9.3.19: CR pads the content

// Ignores the inherited GSM link: pages carry no service centre address.
class TCellBroadcast : public TSMS {
 public:
  std::array<std::uint8_t, 2> SerialNumber{};  // octets 1 and 2, as transmitted
  std::uint16_t MessageIdentifier = 0;
  std::uint8_t DCS = 0;
  std::uint8_t PageParameter = 0;  // high nibble page number, low nibble total pages
  // GSM codes one per byte (7-bit coding) or octets, without the trailing CR fill.
  std::string UD;

  // The 88 octets: header, then UD padded with CR and packed (93 septets) or cut (82 octets).
  std::string EncodePDU() const override;
  // EGSMError for a page shorter than its 6-octet header; shorter content is taken as it is.
  void DecodePDU(std::string_view pdu) override;

  int GetGeographicalScope() const { return SerialNumber[0] >> 6; }
  void SetGeographicalScope(int v);
  int GetMessageCode() const { return (SerialNumber[0] & 0x3F) * 16 + (SerialNumber[1] >> 4); }
  void SetMessageCode(int v);
  int GetUpdateNumber() const { return SerialNumber[1] & 0x0F; }
  void SetUpdateNumber(int v);
  // index 4: page number; index 0: page count.
  int GetPageNumber(int index = 4) const { return (PageParameter >> index) & 0x0F; }
  void SetPageNumber(int index, int v);
  void SetPageNumber(int v) { SetPageNumber(4, v); }
  int GetPageCount() const { return GetPageNumber(0); }
  void SetPageCount(int v) { SetPageNumber(0, v); }

  std::u16string GetWideUD() const { return UCS2ToWide(UD); }
  void SetWideUD(std::u16string_view w) { UD = WideToUCS2(w); }
};

}  // namespace smskit
