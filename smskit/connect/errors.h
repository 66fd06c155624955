// The library's exception classes. EConnectError is the root of the library's own errors;
// EComError is the error of the serial port and of every transport; the protocol clients' and
// codecs' errors derive from it. EProjError (process helpers) derives from the platform's base.
#pragma once

#include <string>
#include <utility>

#include "smskit/platform/exceptions.h"

namespace smskit {

class EConnectError : public Exception {
 public:
  using Exception::Exception;
};

class EComError : public EConnectError {
 public:
  using EConnectError::EConnectError;
};

// GSM driver, PDU codec and every content codec.
class EGSMError : public EComError {
 public:
  using EComError::EComError;
};

// EMI and BMG clients: the peer's error code, or -1 for a failure found by the library.
class EEMIError : public EComError {
 public:
  EEMIError(int code, std::string message) : EComError(std::move(message)), ErrorCode(code) {}
  int ErrorCode;
};

class EBMGError : public EComError {
 public:
  EBMGError(int code, std::string message) : EComError(std::move(message)), ErrorCode(code) {}
  int ErrorCode;
};

}  // namespace smskit
