#include "smskit/xsms/multipart_message.h"

#include "smskit/gsm/gsm_error.h"
#include "smskit/xsms/ota_bitmap.h"
#include "smskit/xsms/ringing_tone.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {
namespace {

constexpr std::size_t kMaxItemLength = 0xFFFF;

struct TItemClass {
  std::uint8_t Type;
  TSmartMessageClass Create;
  bool (*Is)(const TSmartMessage&);
};

template <class T>
bool IsA(const TSmartMessage& m) {
  return dynamic_cast<const T*>(&m) != nullptr;
}
bool IsPlainUnicode(const TSmartMessage& m) { return IsA<TSMTextUnicode>(m) && !IsA<TSMProfile>(m); }

// In the order of the class tests when encoding: subclasses before their bases.
constexpr TItemClass kItemClasses[] = {
    {.Type = smitScreenSaver, .Create = CreateSmartMessage<TSMScreenSaver>, .Is = IsA<TSMScreenSaver>},
    {.Type = smitOTABitmap, .Create = CreateSmartMessage<TSMOTABitmap>, .Is = IsA<TSMOTABitmap>},
    {.Type = smitRingingTone, .Create = CreateSmartMessage<TSMRingingTone>, .Is = IsA<TSMRingingTone>},
    {.Type = smitProfile, .Create = CreateSmartMessage<TSMProfile>, .Is = IsA<TSMProfile>},
    {.Type = smitTextISO, .Create = CreateSmartMessage<TSMTextISO>, .Is = IsA<TSMTextISO>},
    {.Type = smitTextUnicode, .Create = CreateSmartMessage<TSMTextUnicode>, .Is = IsPlainUnicode},
};

}  // namespace

std::unique_ptr<TSmartMessage> CreateMultipartItem(std::uint8_t type) {
  for (const TItemClass& c : kItemClasses)
    if (c.Type == type) return c.Create();
  auto unknown = std::make_unique<TSMUnknown>();
  unknown->ItemType = type;
  return unknown;
}

bool MultipartItemTypeOf(const TSmartMessage& item, std::uint8_t& type) {
  for (const TItemClass& c : kItemClasses)
    if (c.Is(item)) {
      type = c.Type;
      return true;
    }
  if (const auto* unknown = dynamic_cast<const TSMUnknown*>(&item)) {
    type = unknown->ItemType;
    return true;
  }
  return false;
}

std::string TSMMultipartMessage::Encode() const {
  std::string out = "0";
  for (const auto& item : Items) {
    if (!item) continue;
    std::uint8_t type;
    if (!MultipartItemTypeOf(*item, type)) GSMErrorFmt(sMultipartType);
    // An icon or a logo carries its prefix only on its own port; as a picture item it is the
    // bitmap alone, which is what a reader of type 2 decodes.
    const std::string data = type == smitOTABitmap ? static_cast<const TSMOTABitmap&>(*item).TSMOTABitmap::Encode()
                                                   : item->Encode();
    if (data.size() > kMaxItemLength) GSMErrorFmt(sMultipartItemTooLong, static_cast<int>(data.size()));
    out.push_back(static_cast<char>(type));
    out.push_back(static_cast<char>(data.size() >> 8));
    out.push_back(static_cast<char>(data.size() & 0xFF));
    out += data;
  }
  return out;
}

void TSMMultipartMessage::Decode(std::string_view data) {
  if (data.empty() || data[0] != '0') GSMErrorFmt(sMultipartFormat);
  Items.clear();
  std::string_view rest = data.substr(1);
  while (!rest.empty()) {
    if (rest.size() < 3) GSMErrorFmt(sMultipartFormat);
    const std::uint8_t type = static_cast<std::uint8_t>(rest[0]);
    const std::size_t length = static_cast<std::size_t>(static_cast<std::uint8_t>(rest[1]) << 8 | static_cast<std::uint8_t>(rest[2]));
    rest.remove_prefix(3);
    const std::string_view itemData = rest.substr(0, length);  // fewer when the payload ends first
    std::unique_ptr<TSmartMessage> item = CreateMultipartItem(type);
    item->SetData(itemData);
    Items.push_back(std::move(item));
    rest.remove_prefix(itemData.size());
  }
}

}  // namespace smskit
