/*
 * Turns the module's message list into table rows and registers them, numbers 2000 to 2099, once
 * through a function-local static.
 */
#include "smskit/netconnect/netconnect_messages.h"

namespace smskit {

void RegisterNetConnectMessages() {
#define SMSKIT_MESSAGE(name, number, text) {number, text},
#define SMSKIT_TEXT(number, text) {number, text},
  static const bool registered = (RegisterMessages("netconnect", {{2000, 2099}}, {
#include "smskit/netconnect/netconnect_messages.inc"
  }), true);
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT
  (void)registered;
}

}  // namespace smskit
