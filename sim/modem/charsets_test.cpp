#include "sim/modem/charsets.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/modem/sim_tpdu.h"
#include "smskit/xsms/text_submits.h"

namespace smskit::simat {
namespace {

// What the simulator reads from a submit the library built: its own reader, tables and all.
std::u16string SimulatorReads(const TSMSSubmit& submit) {
  std::string pdu;
  EXPECT_TRUE(simtpdu::FromHex(submit.GetPDU(), pdu));
  std::size_t pos = 0;
  std::string sca;
  EXPECT_TRUE(simtpdu::DecodeScaField(pdu, pos, sca));
  simtpdu::TSubmit s;
  EXPECT_TRUE(simtpdu::ParseSubmit(std::string_view(pdu).substr(pos), s));
  std::u16string text;
  EXPECT_TRUE(UserDataText(s.DCS, (s.FO & simtpdu::kUdhiBit) != 0, s.UserData, text));
  return text;
}

TEST(SimMessageText, ReadsTheTurkishTablesTheHeaderNames) {
  std::u16string turkish;
  while (turkish.size() < 150) turkish += u"\u015Fe\u011Fer \u0131\u015F\u0131k \u0130\u00E7 ";
  turkish.resize(150);
  const auto one = CreateTextSubmits("+100", turkish, kFreshReference, tsmPDU, {nlTurkish});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(SimulatorReads(*one[0]), turkish);

  // Long: every part carries the element and reads on its own.
  const std::u16string longer = turkish + turkish + turkish;
  std::u16string joined;
  for (const auto& part : CreateTextSubmits("+100", longer, 3, tsmPDU, {nlTurkish})) joined += SimulatorReads(*part);
  EXPECT_EQ(joined, longer);

  // The single shift table alone: the escaped codes.
  EXPECT_EQ(GsmToUnicode(std::string("a\x1B\x73\x1B\x49\x1B\x41"), false, true), u"a\u015F\u0130A");
  EXPECT_EQ(GsmToUnicode(std::string("\x1D\x07\x40"), true, false), u"\u015F\u0131\u0130");
  EXPECT_EQ(GsmToUnicode(std::string("\x1D\x07\x40"), false, false), u"\u00E6\u00EC\u00A1");
}

}  // namespace
}  // namespace smskit::simat
