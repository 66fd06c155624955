/*
 * Hands the EMI texts of the included list to RegisterMessages under three number ranges; the
 * static variable makes this happen once, on the first call.
 */
#include "smskit/emi/emi_messages.h"

namespace smskit {

void RegisterEMIMessages() {
#define SMSKIT_MESSAGE(name, number, text) {number, text},
#define SMSKIT_TEXT(number, text) {number, text},
  static const bool registered = (RegisterMessages("emi", {{1700, 1799}, {8000, 8099}, {8100, 8399}}, {
#include "smskit/emi/emi_messages.inc"
  }), true);
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT
  (void)registered;
}

}  // namespace smskit
