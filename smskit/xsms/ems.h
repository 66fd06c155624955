// Enhanced Messaging Service content (3GPP TS 23.040 §9.2.3.24.10): the information elements
// 0x0A-0x1A of a user data header as typed objects, and the element list of a user-data-header
// protocol read into such objects and written back. The object classes are in ems_objects.h
// (formatting, sounds, pictures, animations) and ems_extended.h (extended objects and the rest).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "smskit/platform/classes.h"
#include "smskit/platform/object_list.h"

namespace smskit {

class TUDHProtocol;

// The first and last identifier of the EMS elements.
inline constexpr std::uint8_t kEMSFirstIEI = 0x0A;
inline constexpr std::uint8_t kEMSLastIEI = 0x1A;

class TEMSObject : public TPersistent {
 public:
  // The identifier of the object's class in the factory table: an object of a derived class
  // matches its ancestor's entry, sibling classes never match each other; 0 when none matches.
  virtual std::uint8_t GetIEI() const;
  // The element data (IED) of the object.
  virtual std::string Encode() const = 0;
  // Sets the fields from element data; a field whose octets are missing keeps its value.
  virtual void Decode(std::string_view ied) = 0;
  // A new object of the same class, with its fields as after construction.
  virtual std::unique_ptr<TEMSObject> Create() const = 0;

  std::string GetIED() const { return Encode(); }
  void SetIED(std::string_view ied) { Decode(ied); }

  // A new object of the class the factory table holds for `iei`, or null.
  static std::unique_ptr<TEMSObject> CreateFromIEI(std::uint8_t iei);
};

// An object that applies at a character position of the message text.
class TEMSPosObject : public TEMSObject {
 public:
  std::uint8_t GetPos() const { return Pos; }
  void SetPos(std::uint8_t value) { Pos = value; }

  std::string Encode() const override;
  // The first octet, when there is one.
  void Decode(std::string_view ied) override;

  std::uint8_t Pos = 0;
};

// Element data kept unchanged; no identifier of its own, so TEMS::WriteTo never writes it.
class TEMSUnknown : public TEMSObject {
 public:
  std::string Encode() const override { return Data; }
  void Decode(std::string_view ied) override { Data = ied; }
  std::unique_ptr<TEMSObject> Create() const override { return std::make_unique<TEMSUnknown>(); }

  std::string Data;
};

// Reads an element sequence into objects, keeping count of the extended-object data still due:
// an extended object whose data spans several elements is one element with its header followed
// by elements of data alone, until the announced length has arrived. TEMS::ReadFrom reads one
// protocol with it; a reader of concatenated messages carries one across their headers.
class TEMSElementReader {
 public:
  // The object for one element, or null when the table has no class for `iei`.
  std::unique_ptr<TEMSObject> Read(std::uint8_t iei, std::string_view ied);

 private:
  long remaining_ = 0;
};

class TEMS {
 public:
  // The objects in element order.
  TObjectList<TEMSObject> Objects;
  // The message text that WriteTo puts into the protocol's data.
  std::string Text;

  // Rebuilds Objects from the protocol's elements; elements without a class are skipped. Text is
  // not changed: the message text is the protocol's data.
  void ReadFrom(const TUDHProtocol* protocol);
  // Replaces the protocol's elements by the objects that have an identifier, in order, and its
  // data by Text; the protocol's fragments are then ready to send.
  void WriteTo(TUDHProtocol* protocol) const;
};

}  // namespace smskit
