// The one routine through which the GSM driver and the content codecs raise their errors.
#pragma once

#include <string>

#include "smskit/connect/errors.h"
#include "smskit/gsm/gsm_messages.h"

namespace smskit {

[[noreturn]] void GSMError(const std::string& text);

// Raises EGSMError with the message-table text `number` formatted with the arguments.
template <class... Args>
[[noreturn]] void GSMErrorFmt(int number, const Args&... args) {
  GSMError(LoadMessage(number, args...));
}

}  // namespace smskit
