#include "smskit/xsms/ems_extended.h"

namespace smskit {

namespace {

std::uint8_t OctetAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

void AppendWord(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value & 0xFF);
}

// The number at `i`, most significant octet first, when both octets are there.
void ReadWord(std::string_view s, std::size_t i, std::uint16_t& value) {
  if (s.size() >= i + 2) value = static_cast<std::uint16_t>(OctetAt(s, i) << 8 | OctetAt(s, i + 1));
}

void ReadOctet(std::string_view s, std::size_t i, std::uint8_t& value) {
  if (s.size() > i) value = OctetAt(s, i);
}

}  // namespace

std::string TEMSXObject::Encode() const {
  if (!HeaderFlag) return Data;
  std::string out;
  out.reserve(kEMSXObjectHeader + Data.size());
  out += static_cast<char>(Reference);
  AppendWord(out, DataLength);
  out += static_cast<char>(Attrib);
  out += static_cast<char>(Kind);
  AppendWord(out, Pos);
  out += Data;
  return out;
}

void TEMSXObject::Decode(std::string_view ied) {
  if (!HeaderFlag) {
    Data = ied;
    return;
  }
  ReadOctet(ied, 0, Reference);
  ReadWord(ied, 1, DataLength);
  ReadOctet(ied, 3, Attrib);
  ReadOctet(ied, 4, Kind);
  ReadWord(ied, 5, Pos);
  Data = ied.size() > kEMSXObjectHeader ? ied.substr(kEMSXObjectHeader) : std::string_view();
}

std::string TEMSXObjectReused::Encode() const {
  std::string out(1, static_cast<char>(Reference));
  AppendWord(out, Pos);
  return out;
}

void TEMSXObjectReused::Decode(std::string_view ied) {
  ReadOctet(ied, 0, Reference);
  ReadWord(ied, 1, Pos);
}

std::string TEMSObjectDistributionIndicator::Encode() const {
  return {static_cast<char>(IECount), static_cast<char>(DistAttrib)};
}

void TEMSObjectDistributionIndicator::Decode(std::string_view ied) {
  ReadOctet(ied, 0, IECount);
  ReadOctet(ied, 1, DistAttrib);
}

std::string TEMSWVGObject::Encode() const { return TEMSPosObject::Encode() + Data; }

void TEMSWVGObject::Decode(std::string_view ied) {
  TEMSPosObject::Decode(ied);
  Data = ied.empty() ? std::string_view() : ied.substr(1);
}

}  // namespace smskit
