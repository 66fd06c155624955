// The message of the EGSMError a call raises, so a test compares it with the text it expects.
#pragma once

#include <string>

#include "smskit/connect/errors.h"

namespace smskit::test {

// The message of the EGSMError `f` raised, or "no error". Any other exception passes through.
template <class F>
std::string GSMErrorOf(F&& f) {
  try {
    f();
  } catch (const EGSMError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace smskit::test
