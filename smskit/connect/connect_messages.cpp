#include "smskit/connect/connect_messages.h"

namespace smskit {

void RegisterConnectMessages() {
#define SMSKIT_MESSAGE(name, number, text) {number, text},
#define SMSKIT_TEXT(number, text) {number, text},
  static const bool registered = (RegisterMessages("connect", {{1000, 1099}}, {
#include "smskit/connect/connect_messages.inc"
  }), true);
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT
  (void)registered;
}

}  // namespace smskit
