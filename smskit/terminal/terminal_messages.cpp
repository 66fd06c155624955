/*
 * Registers the terminal's message texts from the included list; the static local makes repeated
 * calls harmless, since its initializer runs once.
 */
#include "smskit/terminal/terminal_messages.h"

namespace smskit {

void RegisterTerminalMessages() {
#define SMSKIT_MESSAGE(name, number, text) {number, text},
#define SMSKIT_TEXT(number, text) {number, text},
  static const bool registered = (RegisterMessages("terminal", {{1900, 1949}}, {
#include "smskit/terminal/terminal_messages.inc"
  }), true);
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT
  (void)registered;
}

}  // namespace smskit
