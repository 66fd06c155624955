#include "smskit/bmg/bmg_messages.h"

namespace smskit {

void RegisterBMGMessages() {
#define SMSKIT_MESSAGE(name, number, text) {number, text},
#define SMSKIT_TEXT(number, text) {number, text},
  static const bool registered = (RegisterMessages("bmg", {{1800, 1899}, {9000, 9000 + 9999}}, {
#include "smskit/bmg/bmg_messages.inc"
  }), true);
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT
  (void)registered;
}

}  // namespace smskit
