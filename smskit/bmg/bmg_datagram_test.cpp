#include "smskit/bmg/bmg_datagram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smskit/bmg/bmg.h"

namespace smskit {
namespace {

TEST(BMGDatagram, ChecksumCountsTheSTX) {
  // STX 02 + '0' 30 + '3' 33 + TAB 09 + 'A' 41 + TAB 09 + TAB 09 = 0xC1.
  EXPECT_EQ(BMGFrame("03\tA\t\t"), "\x02" "03\tA\t\tC1\x03");
  // Sums past 255 wrap; the digits are always two and upper case.
  const std::string body = "01\t" + std::string(10, '\xFF') + "\t";
  unsigned sum = 2;
  for (unsigned char c : body) sum += c;
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", sum & 0xFF);
  EXPECT_EQ(BMGFrame(body), "\x02" + body + digits + "\x03");
  EXPECT_EQ(TBMG::CalcCheckSum("\x02" "03\tA\t\t"), 0xC1);
}

TEST(BMGDatagram, ParametersSplitAndJoin) {
  std::string body;
  TBMG::PrepareParams(3, {"A", ""}, body);
  EXPECT_EQ(body, "03\tA\t\t");
  EXPECT_EQ(BMGPrepareParams(0, {}), "00\t");

  struct Case {
    const char* Text;
    bool Split;
    int Code;
    std::vector<std::string> Params;
  };
  const Case cases[] = {
      {.Text = "03\tA\t\t", .Split = true, .Code = 3, .Params = {"A", ""}},
      {.Text = "69\tx\ty\ttrailing", .Split = true, .Code = 69, .Params = {"x", "y"}},
      {.Text = "02\t", .Split = true, .Code = 2, .Params = {}},
      {.Text = "030\tA\t", .Split = false, .Code = 77, .Params = {"kept"}},
      {.Text = "03", .Split = false, .Code = 77, .Params = {"kept"}},
  };
  for (const Case& c : cases) {
    std::uint8_t code = 77;
    TBMGParams params{"kept"};
    EXPECT_EQ(BMGRetrieveParams(c.Text, code, params), c.Split) << c.Text;
    EXPECT_EQ(code, c.Code) << c.Text;
    EXPECT_EQ(params, c.Params) << c.Text;
  }
}

TEST(BMGDatagram, FrameValidation) {
  struct Case {
    std::string Frame;
    TBMGFrameStatus Status;
    std::string Body;
  };
  const Case cases[] = {
      {.Frame = "\x02" "03\tA\t\tC1\x03", .Status = bfsOK, .Body = "03\tA\t\t"},
      {.Frame = "\x02" "03\tA\t\tc1\x03", .Status = bfsOK, .Body = "03\tA\t\t"},  // lower-case digits
      {.Frame = "\x02" "03\tA\t\tC2\x03", .Status = bfsBadCheckSum, .Body = ""},
      {.Frame = "\x02" "03\tA\t\tZZ\x03", .Status = bfsBadCheckSum, .Body = ""},
      {.Frame = "\x02" "0A\x03", .Status = bfsTooShort, .Body = ""},
      {.Frame = "\x02\x03", .Status = bfsTooShort, .Body = ""},
  };
  for (const Case& c : cases) {
    std::string body;
    EXPECT_EQ(BMGValidateFrame(c.Frame, body), c.Status) << c.Frame;
    EXPECT_EQ(body, c.Body) << c.Frame;
  }
}

TEST(BMGDatagram, CutterKeepsWholeFramesAndDropsTheRest) {
  TBMGDatagramCutter cutter(32);
  const std::string a = BMGFrame("00\t01\t0114\t");
  const std::string b = BMGFrame("61\t0003\t");
  // Garbage before a frame, two frames split at every position, a frame that lost its ETX.
  EXPECT_EQ(cutter.Feed("noise" + a.substr(0, 4)), std::vector<std::string>{});
  EXPECT_EQ(cutter.Feed(a.substr(4) + b), (std::vector<std::string>{a, b}));
  EXPECT_EQ(cutter.Feed("\x02" "05\tlost" + b), std::vector<std::string>{b});
  for (std::size_t cut = 0; cut <= a.size(); ++cut) {
    std::vector<std::string> got = cutter.Feed(a.substr(0, cut));
    for (const std::string& f : cutter.Feed(a.substr(cut))) got.push_back(f);
    EXPECT_EQ(got, std::vector<std::string>{a}) << cut;
  }
  // An unterminated frame past the bound is dropped and counted; the next frame still comes.
  EXPECT_TRUE(cutter.Feed("\x02" + std::string(40, 'x')).empty());
  EXPECT_EQ(cutter.Pending(), 0u);
  EXPECT_GT(cutter.TakeDropped(), 32u);
  EXPECT_EQ(cutter.Feed("yyy\x03" + b), std::vector<std::string>{b});
  EXPECT_EQ(cutter.TakeDropped(), 0u);
}

TEST(BMGDatagram, Strip8bitBlanksWhatCannotTravel) {
  EXPECT_EQ(TBMG::Strip8bit("a\xE9\t\x03z"), "a   z");
  EXPECT_EQ(TBMG::Strip8bit("\x02ok\x01\x7F"), " ok\x01\x7F");
}

}  // namespace
}  // namespace smskit
