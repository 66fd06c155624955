/*
 * Maps destination ports to content classes and content objects back to ports. CreateSM finds a
 * factory in the port table, makes an empty object and lets it decode the payload. The two
 * directions are not mirror images: several ports create a card, while a card yields just one, so
 * an object received at port 226 is sent on to 9204 unless the sender names a port.
 */
#include "smskit/xsms/smart_message_ports.h"

#include "smskit/xsms/mime_directory.h"
#include "smskit/xsms/multipart_message.h"
#include "smskit/xsms/ota_bitmap.h"
#include "smskit/xsms/ringing_tone.h"

namespace smskit {
namespace {

struct TPortClass {
  std::uint16_t Port;
  TSmartMessageClass Create;
};

// Ports 226/228 are the well-known vCard and vCalendar ports; 9204-9207 their WAP push forms.
constexpr TPortClass kPortClasses[] = {
    {.Port = 226, .Create = CreateSmartMessage<TSMvCard>},
    {.Port = 228, .Create = CreateSmartMessage<TSMvCalendar>},
    {.Port = kPortRingingTone, .Create = CreateSmartMessage<TSMRingingTone>},
    {.Port = kPortOperatorLogo, .Create = CreateSmartMessage<TSMOperatorLogo>},
    {.Port = kPortCLIIcon, .Create = CreateSmartMessage<TSMCLIIcon>},
    {.Port = kPortMultipart, .Create = CreateSmartMessage<TSMMultipartMessage>},
    {.Port = kPortVCard, .Create = CreateSmartMessage<TSMvCard>},
    {.Port = kPortVCalendar, .Create = CreateSmartMessage<TSMvCalendar>},
    {.Port = 9206, .Create = CreateSmartMessage<TSMvCard>},
    {.Port = 9207, .Create = CreateSmartMessage<TSMvCalendar>},
};

}  // namespace

TSmartMessageClass SmartMessageClassOfPort(std::uint16_t port) {
  for (const TPortClass& c : kPortClasses)
    if (c.Port == port) return c.Create;
  return nullptr;
}

std::uint16_t SmartMessagePortOf(const TSmartMessage& message) {
  // Subclasses before their bases.
  if (dynamic_cast<const TSMRingingTone*>(&message)) return kPortRingingTone;
  // The pointer form of dynamic_cast gives nullptr on a mismatch, so the chain falls through to
  // the next class; a reference cast would throw.
  if (dynamic_cast<const TSMOperatorLogo*>(&message)) return kPortOperatorLogo;
  if (dynamic_cast<const TSMCLIIcon*>(&message)) return kPortCLIIcon;
  if (dynamic_cast<const TSMMultipartMessage*>(&message)) return kPortMultipart;
  if (dynamic_cast<const TSMvCard*>(&message)) return kPortVCard;
  if (dynamic_cast<const TSMvCalendar*>(&message)) return kPortVCalendar;
  return 0;
}

std::unique_ptr<TSmartMessage> TSmartMessage::CreateSM(std::string_view data, std::uint16_t port) {
  const TSmartMessageClass create = SmartMessageClassOfPort(port);
  // An unknown port is an ordinary result, reported without looking at the data; exceptions are
  // left to bad payloads.
  if (create == nullptr) return nullptr;
  std::unique_ptr<TSmartMessage> message = create();
  message->SetData(data);
  return message;
}

}  // namespace smskit
