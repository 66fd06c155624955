// The extended EMS elements of 3GPP TS 23.040 §9.2.3.24.10.1.15-24: extended objects (split over
// several elements and messages), reused extended objects, compression control, the object
// distribution indicator, vector graphics and the extended object data request.
//
// Two-octet numbers (the extended object's length and position, the reused object's position)
// are written most significant octet first, as TS 23.040 defines them and as other decoders read
// them. A two-octet number whose octets are not both present keeps its value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "smskit/xsms/ems.h"

namespace smskit {

// Octets of the extended object header: reference, length (2), control data, type, position (2).
inline constexpr std::size_t kEMSXObjectHeader = 7;

// Extended object (0x14). The first element of an object carries the header (HeaderFlag); the
// elements that continue it carry data alone. TEMS::ReadFrom sets HeaderFlag as the data arrives.
class TEMSXObject : public TEMSObject {
 public:
  std::string Encode() const override;
  void Decode(std::string_view ied) override;
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSXObject>(); }

  bool HeaderFlag = true;
  std::uint8_t Reference = 0;
  std::uint16_t Pos = 0;
  std::uint8_t Attrib = 0;
  std::uint16_t DataLength = 0;
  std::uint8_t Kind = 0;
  // The object data carried in this element.
  std::string Data;
};

// Reused extended object (0x15): Reference, Pos (two octets).
class TEMSXObjectReused : public TEMSObject {
 public:
  std::string Encode() const override;
  void Decode(std::string_view ied) override;
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSXObjectReused>(); }

  std::uint8_t Reference = 0;
  std::uint16_t Pos = 0;
};

// Compression control (0x16): element data kept unchanged.
class TEMSCompressionControl : public TEMSUnknown {
 public:
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSCompressionControl>(); }
};

// Object distribution indicator (0x17): IECount, DistAttrib.
class TEMSObjectDistributionIndicator : public TEMSObject {
 public:
  std::string Encode() const override;
  void Decode(std::string_view ied) override;
  std::unique_ptr<TEMSObject> Create() const override {
    return std::make_unique<TEMSObjectDistributionIndicator>();
  }

  // The number of following elements the indicator applies to.
  std::uint8_t IECount = 0;
  std::uint8_t DistAttrib = 0;
};

// Vector graphics: Pos, Data.
class TEMSWVGObject : public TEMSPosObject {
 public:
  std::string Encode() const override;
  void Decode(std::string_view ied) override;

  std::string Data;
};

// Standard vector graphics object (0x18).
class TEMSWVGObjectStandard : public TEMSWVGObject {
 public:
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSWVGObjectStandard>(); }
};

// Character-size vector graphics object (0x19).
class TEMSWVGObjectCharSize : public TEMSWVGObject {
 public:
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSWVGObjectCharSize>(); }
};

// Extended object data request (0x1A): no fields; element data is empty and ignored on reading.
class TEMSXObjectDataRequest : public TEMSObject {
 public:
  std::string Encode() const override { return {}; }
  void Decode(std::string_view) override {}
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSXObjectDataRequest>(); }
};

}  // namespace smskit
