// Smart messages (Nokia Smart Messaging): binary payloads addressed to an application port of a
// phone. `TSmartMessage` is the base of every content class; `CreateSM` turns a received payload
// and its destination port into the content object. This header also holds the simple content
// classes: 8-bit text, UCS-2 text, profile name and an item of unknown type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "smskit/platform/classes.h"

namespace smskit {

class TSmartMessage : public TPersistent {
 public:
  TSmartMessage() = default;
  ~TSmartMessage() override = default;
  TSmartMessage(const TSmartMessage&) = delete;
  TSmartMessage& operator=(const TSmartMessage&) = delete;

  // The payload of the current content.
  virtual std::string Encode() const = 0;
  // Replaces the content by the decoded payload; a bad payload raises EGSMError.
  virtual void Decode(std::string_view data) = 0;

  std::string GetData() const { return Encode(); }
  void SetData(std::string_view value) { Decode(value); }

  // The content object for a payload received at a destination port, decoded; nullptr for a port
  // without a content class. A decoding error passes to the caller (the object is released).
  static std::unique_ptr<TSmartMessage> CreateSM(std::string_view data, std::uint16_t port);
};

// A content class: makes a new empty object of it.
using TSmartMessageClass = std::unique_ptr<TSmartMessage> (*)();
template <class T>
std::unique_ptr<TSmartMessage> CreateSmartMessage() {
  return std::make_unique<T>();
}

// 8-bit text, stored as it travels.
class TSMTextISO : public TSmartMessage {
 public:
  std::string Encode() const override { return Text; }
  void Decode(std::string_view data) override { Text.assign(data); }

  std::string Text;
};

// UCS-2 text, high octet first. An odd final octet is the high octet of a last character.
class TSMTextUnicode : public TSmartMessage {
 public:
  std::string Encode() const override;
  void Decode(std::string_view data) override;

  std::u16string Text;
};

// A profile name: UCS-2 text under a multipart item type of its own.
class TSMProfile : public TSMTextUnicode {};

// A multipart item whose type has no content class, kept as its octets.
class TSMUnknown : public TSmartMessage {
 public:
  std::string Encode() const override { return RawData; }
  void Decode(std::string_view data) override { RawData.assign(data); }

  std::string RawData;
  std::uint8_t ItemType = 0;
};

}  // namespace smskit
