// The library's one message table: every text the library puts into an exception or a log,
// keyed by number and formatted with Format (printf-like; %x gives upper-case digits).
//
// Each module keeps its entries in a file of its own, listed below, as
//   SMSKIT_MESSAGE(sName, number, "text")   a text with a name the code uses
//   SMSKIT_TEXT(number, "text")             a text looked up by number only (device error codes)
// Numbers by module:
//   1000  connect        1100  commconnect     1200  gsm          1500  xsms
//   1700  emi            1800  bmg             1900  terminal     1950  util
//   2000  netconnect
//   5000 + n  +CME ERROR n      6000 + n  +CMS ERROR n
//   8000 + n  EMI error n       8100 + n  EMI reason n         9000 + n  BMG gateway error n
#pragma once

#include <string>

#include "smskit/platform/format.h"

namespace smskit {

#define SMSKIT_MESSAGE(name, number, text) inline constexpr int name = number;
#define SMSKIT_TEXT(number, text)
#include "smskit/connect/message_files.inc"
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT

// The text stored under `number`, or nullptr when there is none.
const char* FindMessageText(int number);
// The text stored under `number`, or an empty text when there is none.
const char* MessageText(int number);

// The text stored under `number`, formatted with the arguments.
template <class... Args>
std::string LoadMessage(int number, const Args&... args) {
  return Format(MessageText(number), args...);
}

}  // namespace smskit
