#include "smskit/util/util_messages.h"

namespace smskit {

void RegisterUtilMessages() {
#define SMSKIT_MESSAGE(name, number, text) {number, text},
#define SMSKIT_TEXT(number, text) {number, text},
  static const bool registered = (RegisterMessages("util", {{1950, 1999}}, {
#include "smskit/util/util_messages.inc"
  }), true);
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT
  (void)registered;
}

}  // namespace smskit
