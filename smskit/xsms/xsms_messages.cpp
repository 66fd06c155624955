#include "smskit/xsms/xsms_messages.h"

namespace smskit {

void RegisterXSMSMessages() {
#define SMSKIT_MESSAGE(name, number, text) {number, text},
#define SMSKIT_TEXT(number, text) {number, text},
  static const bool registered = (RegisterMessages("xsms", {{1500, 1699}}, {
#include "smskit/xsms/xsms_messages.inc"
  }), true);
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT
  (void)registered;
}

}  // namespace smskit
