/*
 * Turns a cell broadcast page into its 88 octets and back, and edits the bit fields in its header.
 * Both directions choose between packed septets and plain octets by DCS alone, so DCS must match
 * the form of UD before EncodePDU runs. The setters mask their argument and rewrite only their own
 * bits, which leaves the neighbouring fields intact.
 */
#include "smskit/gsm/cell_broadcast.h"

#include <algorithm>

#include "smskit/gsm/gsm_error.h"

namespace smskit {

std::string TCellBroadcast::EncodePDU() const {
  std::string out(kCBPageOctets, '\0');
  auto* d = reinterpret_cast<std::uint8_t*>(out.data());
  d[0] = SerialNumber[0];
  d[1] = SerialNumber[1];
  d[2] = static_cast<std::uint8_t>(MessageIdentifier >> 8);
  d[3] = static_cast<std::uint8_t>(MessageIdentifier & 0xFF);
  d[4] = DCS;
  d[5] = PageParameter;
  const bool packed = Is7Bit(DCS);
  std::string content = UD.substr(0, packed ? kCBContentSeptets : kCBContentOctets);
  content.resize(packed ? kCBContentSeptets : kCBContentOctets, kCBFill);
  if (packed) {
    // 93 septets are 651 bits, which fit the 82 content octets with 5 bits to spare.
    PackSeptets(reinterpret_cast<const std::uint8_t*>(content.data()), kCBContentSeptets, d + kCBHeaderOctets);
  } else {
    std::copy(content.begin(), content.end(), out.begin() + kCBHeaderOctets);
  }
  return out;
}

void TCellBroadcast::DecodePDU(std::string_view pdu) {
  if (pdu.size() < kCBHeaderOctets) GSMError(LoadMessage(sCBPageTooShort));
  const auto* s = reinterpret_cast<const std::uint8_t*>(pdu.data());
  SerialNumber = {s[0], s[1]};
  MessageIdentifier = static_cast<std::uint16_t>((s[2] << 8) | s[3]);
  DCS = s[4];
  PageParameter = s[5];
  std::string_view content = pdu.substr(kCBHeaderOctets, kCBContentOctets);
  if (Is7Bit(DCS)) {
    std::size_t septets = std::min(kCBContentSeptets, SeptetsIn(content.size()));
    UD.resize(septets);
    UnpackSeptets(reinterpret_cast<const std::uint8_t*>(content.data()), septets,
                  reinterpret_cast<std::uint8_t*>(UD.data()));
  } else {
    UD.assign(content);
  }
  // Content that is nothing but fill gives npos and leaves UD empty.
  std::size_t end = UD.find_last_not_of(kCBFill);
  UD.resize(end == std::string::npos ? 0 : end + 1);
}

void TCellBroadcast::SetGeographicalScope(int v) {
  SerialNumber[0] = static_cast<std::uint8_t>((SerialNumber[0] & 0x3F) | ((v & 3) << 6));
}

void TCellBroadcast::SetMessageCode(int v) {
  // The ten-bit code spans both octets: 0x155 puts 0x15 into the low six bits here and 5 into the
  // high nibble of the next.
  SerialNumber[0] = static_cast<std::uint8_t>((SerialNumber[0] & 0xC0) | ((v >> 4) & 0x3F));
  SerialNumber[1] = static_cast<std::uint8_t>((SerialNumber[1] & 0x0F) | ((v & 0x0F) << 4));
}

void TCellBroadcast::SetUpdateNumber(int v) {
  SerialNumber[1] = static_cast<std::uint8_t>((SerialNumber[1] & 0xF0) | (v & 0x0F));
}

void TCellBroadcast::SetPageNumber(int index, int v) {
  // index is the shift itself: with 0x15 stored, index 4 and v 3 give 0x35.
  PageParameter = static_cast<std::uint8_t>((PageParameter & ~(0x0F << index)) | ((v & 0x0F) << index));
}

}  // namespace smskit
