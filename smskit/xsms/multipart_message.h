// The multipart (picture) message of Nokia Smart Messaging: the version "0", then items back to
// back, each a type octet, a 16-bit big-endian length and the item's payload.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "smskit/xsms/smart_message.h"

namespace smskit {

enum TSMMultipartItemType : std::uint8_t {
  smitTextISO = 0,
  smitTextUnicode = 1,
  smitOTABitmap = 2,
  smitRingingTone = 3,
  smitProfile = 4,
  smitScreenSaver = 6,
};

class TSMMultipartMessage : public TSmartMessage {
 public:
  // Raises "Unsupported multipart type" for an item of a class without a type and "Multipart item
  // too long (%d octets)" for one over 65535 octets. Empty slots are skipped. A picture item
  // (CLI icon, operator logo) is written as its plain OTA bitmap, the form a reader decodes.
  std::string Encode() const override;
  // Raises "Unsupported or bad multipart format" for a missing version or a cut item header; an
  // item whose length runs past the payload takes the octets that are there. An item's own
  // decoding errors pass through, the items before it stay.
  void Decode(std::string_view data) override;

  // Owned; a null slot is allowed.
  std::vector<std::unique_ptr<TSmartMessage>> Items;
};

// The object for a multipart item type (TSMUnknown with the type for those without a class).
std::unique_ptr<TSmartMessage> CreateMultipartItem(std::uint8_t type);
// The item type of an object; false for a class without one.
bool MultipartItemTypeOf(const TSmartMessage& item, std::uint8_t& type);

}  // namespace smskit
