// The library's one message table: every text the library puts into an exception or a log,
// keyed by number and formatted with Format (printf-like; %x gives upper-case digits).
//
// The table knows no module. Each module keeps its entries in <module>_messages.inc as
//   SMSKIT_MESSAGE(sName, number, "text")   a text with a name the code uses
//   SMSKIT_TEXT(number, "text")             a text looked up by number only (device error codes)
// and registers them, with the number ranges it owns, through <module>_messages.h, which also
// gives the names. Ranges in use:
//   1000  connect        1100  commconnect     1200  gsm          1500  xsms
//   1700  emi            1800  bmg             1900  terminal     1950  util
//   2000  netconnect
//   5000 + n  +CME ERROR n      6000 + n  +CMS ERROR n  (gsm)
//   8000 + n  EMI error n       8100 + n  EMI reason n  (emi)  9000 + n  BMG gateway error n (bmg)
#pragma once

#include <initializer_list>
#include <string>

#include "smskit/platform/format.h"

namespace smskit {

struct TMessageEntry {
  int Number;
  const char* Text;  // a literal: the table keeps the pointer
};

// The numbers First to Last, both included.
struct TMessageRange {
  int First;
  int Last;
};

// Adds the texts of `module`, which owns the numbers of `ranges`. Raises Exception, and adds
// nothing, when a range overlaps one already registered, an entry lies outside the ranges or a
// number repeats. Safe from any thread and during static initialisation.
void RegisterMessages(const char* module, std::initializer_list<TMessageRange> ranges,
                      std::initializer_list<TMessageEntry> entries);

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
