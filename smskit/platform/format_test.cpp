/*
 * Pins down the formatter's results, above all where it departs from printf: upper-case
 * hexadecimal, arguments of another kind than the conversion, and missing ones.
 */
#include "smskit/platform/format.h"

#include <gtest/gtest.h>

#include <string>

namespace smskit {
namespace {

TEST(Format, HexadecimalIsUpperCase) {
  EXPECT_EQ(Format("%.2x", 10), "0A");
  EXPECT_EQ(Format("%.4x", 0xabc), "0ABC");
  EXPECT_EQ(Format("Error \"%s\": %.4x", "CreateProcess", 2), "Error \"CreateProcess\": 0002");
  // An int of -1 shows as its 32-bit pattern, not as sixteen digits.
  EXPECT_EQ(Format("%x", -1), "FFFFFFFF");
}

TEST(Format, ArgumentsOfEveryKind) {
  // 2.25 is exact in binary, and the tie rounds to the even digit, giving 2.2.
  struct Case {
    std::string got, want;
  } cases[] = {
      {Format("%d%%", 50), "50%"},
      {Format("%s/%s", std::string("a"), "b"), "a/b"},
      {Format("[%5s|%-5s]", "ab", "cd"), "[   ab|cd   ]"},
      {Format("%.2d/%.2d/%.2d", 3, 3, 5), "03/03/05"},
      {Format("%c", 'Z'), "Z"},
      {Format("%u", 4000000000u), "4000000000"},
      {Format("%d", static_cast<unsigned char>(200)), "200"},
      {Format("%.1f", 2.25), "2.2"},
      {Format("%s", 42), "42"},
      {Format("%d", "text"), "text"},
      {Format("%s", static_cast<const char*>(nullptr)), ""},
      {Format("missing %d here"), "missing  here"},
      {Format("trailing %", 1), "trailing %"},
      {Format("%lld", 1LL << 40), "1099511627776"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, LongResult) {
  std::string big(500, 'x');
  EXPECT_EQ(Format("<%s>", big), "<" + big + ">");
  // Wider than AppendNumber's 128-byte buffer, so the second snprintf pass runs.
  EXPECT_EQ(Format("%300d", 1).size(), 300u);
}

}  // namespace
}  // namespace smskit
