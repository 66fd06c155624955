// The serial port's one routine for a failed system call.
#pragma once

#include <string>

namespace smskit {

// Raises EComError "Error %d %s in function: %s" with the current errno, its description and
// the name of the failed operation.
[[noreturn]] void ComError2(const std::string& name);

}  // namespace smskit
