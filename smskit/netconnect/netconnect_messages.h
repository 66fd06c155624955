// The names of the netconnect module's message texts, and their registration with the table.
#pragma once

#include "smskit/connect/message_table.h"

namespace smskit {

#define SMSKIT_MESSAGE(name, number, text) inline constexpr int name = number;
#define SMSKIT_TEXT(number, text)
#include "smskit/netconnect/netconnect_messages.inc"
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT

// Adds the module's texts to the table; later calls do nothing.
void RegisterNetConnectMessages();

// Every program that links code using these names registers the texts before main, also when
// it links the static archive: the reference pulls the registration in.
inline const bool kNetConnectMessagesRegistered = (RegisterNetConnectMessages(), true);

}  // namespace smskit
