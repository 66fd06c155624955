/*
 * Expands the included message list into number and text pairs and registers them once, on the
 * first call, through a static initializer.
 */
#include "smskit/commconnect/commconnect_messages.h"

namespace smskit {

void RegisterCommConnectMessages() {
#define SMSKIT_MESSAGE(name, number, text) {number, text},
#define SMSKIT_TEXT(number, text) {number, text},
  static const bool registered = (RegisterMessages("commconnect", {{1100, 1199}}, {
#include "smskit/commconnect/commconnect_messages.inc"
  }), true);
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT
  (void)registered;
}

}  // namespace smskit
