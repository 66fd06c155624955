/*
 * Registers the texts of both .inc lists under "gsm"; the function-local static does this once,
 * however often the function is called.
 */
#include "smskit/gsm/gsm_messages.h"

namespace smskit {

void RegisterGSMMessages() {
#define SMSKIT_MESSAGE(name, number, text) {number, text},
#define SMSKIT_TEXT(number, text) {number, text},
  static const bool registered = (RegisterMessages("gsm", {{1200, 1499}, {5000, 5999}, {6000, 6999}}, {
#include "smskit/gsm/gsm_messages.inc"
#include "smskit/gsm/gsm_error_texts.inc"
  }), true);
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT
  (void)registered;
}

}  // namespace smskit
