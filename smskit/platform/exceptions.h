// The platform's exception classes. Every error the library raises derives from `Exception`;
// the library's own roots (`EConnectError`, `EProjError`) sit on top of it.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace smskit {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  const std::string& GetMessage() const noexcept { return Message; }

  std::string Message;
};

// Conversion of text to a number or a date-time failed, or a date-time field is out of range.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// An index outside a list, or an operation a sorted or duplicate-free list refuses.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// Misuse of a thread: waiting for a thread from itself, servicing the main thread's queue elsewhere.
class EThread : public Exception {
 public:
  using Exception::Exception;
};

// A component name that clashes with another component of the same owner.
class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

// A variant used as what it is not: an index outside its array, text that is not a number.
class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

// A bitmap of a size that cannot be held.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// The silent exception: it ends an operation without an error report.
class EAbort : public Exception {
 public:
  using Exception::Exception;
};

[[noreturn]] void Abort();

}  // namespace smskit
