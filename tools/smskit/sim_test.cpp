/*
 * Checks ShowLogEntry against a table of log entries: what it masks, what it leaves as it is, and
 * how it writes control characters.
 */
#include "tools/smskit/sim.h"

#include <gtest/gtest.h>

namespace smskit::tool {
namespace {

TEST(SimLogEntry, MasksPinAndPukAndNamesControlBytes) {
  struct {
    const char* Entry;
    const char* Shown;
  } cases[] = {
      {"AT+CPIN=\"1234\"", "AT+CPIN=****"},
      {"at+cpin=1234", "at+cpin=****"},
      {"AT+CPIN=\"12345678\",\"4321\"", "AT+CPIN=****"},
      {"AT+CMEE=1;+CPIN=\"1,2\";+CREG?", "AT+CMEE=1;+CPIN=****"},
      {"AT+CPIN?", "AT+CPIN?"},
      {"0011000B91\x1a", "0011000B91<Ctrl-Z>"},
      {"Hi\rthere\x1b", "Hi<0D>there<ESC>"},
  };
  // The streamed entry tells which row failed, since all rows share this line.
  for (const auto& c : cases) EXPECT_EQ(ShowLogEntry(c.Entry), c.Shown) << c.Entry;
}

}  // namespace
}  // namespace smskit::tool
