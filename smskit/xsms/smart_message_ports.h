// The application ports of smart messaging content: which content class a destination port
// names, and the port a content object is sent to.
#pragma once

#include <cstdint>

#include "smskit/xsms/smart_message.h"

namespace smskit {

inline constexpr std::uint16_t kPortVCard = 9204;
inline constexpr std::uint16_t kPortVCalendar = 9205;
inline constexpr std::uint16_t kPortRingingTone = 5505;
inline constexpr std::uint16_t kPortOperatorLogo = 5506;
inline constexpr std::uint16_t kPortCLIIcon = 5507;
inline constexpr std::uint16_t kPortMultipart = 5514;

// The content class of a destination port, or nullptr.
TSmartMessageClass SmartMessageClassOfPort(std::uint16_t port);
// The destination port for a content object (a card goes to 9204, a calendar entry to 9205);
// 0 for a class that has none.
std::uint16_t SmartMessagePortOf(const TSmartMessage& message);

}  // namespace smskit
