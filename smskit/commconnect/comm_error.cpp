/*
 * Turns errno into an exception, so it must run straight after the failed call.
 */
#include "smskit/commconnect/comm_error.h"

#include <cerrno>
#include <cstring>

#include "smskit/commconnect/commconnect_messages.h"
#include "smskit/connect/errors.h"

namespace smskit {

void ComError2(const std::string& name) {
  // Saved first, since building the message may change errno.
  const int error = errno;
  throw EComError(LoadMessage(sComError, error, std::strerror(error), name));
}

}  // namespace smskit
