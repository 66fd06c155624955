// Errors of the EMI client, and the texts of the SMS centre's error and reason codes.
#pragma once

#include <string>
#include <string_view>

#include "smskit/connect/errors.h"

namespace smskit {

// Raises EEMIError with the code (the centre's error code, or -1 for a failure found here).
[[noreturn]] void EMIError(int code, const std::string& message);

// The message text numbered base + code; "Unknown EMI error %d" with the code when there is none.
std::string GetResourceString(int code, int base);
// The text of a negative acknowledgement's error code (codes 0-99; others have none).
std::string GetErrorString(int code);
std::string GetErrorString(std::string_view code);
// The text of a delivery notification's reason code.
std::string GetReasonString(int code);
std::string GetReasonString(std::string_view code);

}  // namespace smskit
