#include "smskit/gsm/line_framer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace smskit {
namespace {

struct TItem {
  std::string Text;
  bool Body = false;
  bool operator==(const TItem&) const = default;
};
using Items = std::vector<TItem>;

void PrintTo(const TItem& i, std::ostream* os) { *os << (i.Body ? "body " : "line ") << testing::PrintToString(i.Text); }

struct FramerCase {
  const char* Title;
  TLineEnding Ending;
  std::string Stream;
  Items Expected;
  std::size_t Dropped = 0;
  // A line starting with this is a header: a body of BodyLength bytes follows.
  std::string Header = {};
  std::size_t BodyLength = 0;
};

void PrintTo(const FramerCase& c, std::ostream* os) { *os << c.Title; }

struct TFramed {
  Items Lines;
  std::size_t Dropped = 0;
};

// Feeds the chunks in turn, taking every line as soon as it is complete, as both readers do.
TFramed Frame(const FramerCase& c, const std::vector<std::string>& chunks) {
  TLineFramer framer(c.Ending);
  TFramed out;
  TFramedLine line;
  for (const std::string& chunk : chunks) {
    framer.Feed(chunk);
    while (framer.Next(line)) {
      out.Lines.push_back({line.Text, line.Body});
      if (!c.Header.empty() && !line.Body && line.Text.starts_with(c.Header)) framer.ExpectBody(c.BodyLength);
    }
    out.Dropped += framer.TakeDropped();
  }
  return out;
}

const std::string kOverlong(kMaxATLine + 1, 'x');
const std::string kLongest(kMaxATLine, 'y');

const FramerCase kCases[] = {
    {"answer lines", kAnswerLines, "AT+CGMM\r\r\nTC35\r\n\r\nOK\r\n", {{"AT+CGMM\r"}, {"TC35"}, {"OK"}}},
    {"device lines", kDeviceLines, "AT+CGMM\r\r\nTC35\r\n\r\nOK\r\n", {{"AT+CGMM"}, {"TC35"}, {"OK"}}},
    {"answer: echoed body ended by Ctrl-Z", kAnswerLines, "\r\n> 0011\x1A\r\n+CMGS: 5\r\n\r\nOK\r\n",
     {{"+CMGS: 5"}, {"OK"}}},
    {"device: echoed body ended by Ctrl-Z", kDeviceLines, "\r\n> 0011\x1A\r\n+CMGS: 5\r\n\r\nOK\r\n",
     {{"+CMGS: 5"}, {"OK"}}},
    {"answer: a run ended by another control byte", kAnswerLines, "abc\x01" "def\r\n", {{"def"}}},
    {"device: a CR inside no line", kDeviceLines, "ab\x07\r\ncd\r", {{"cd"}}},
    {"answer: unfinished line waits", kAnswerLines, "OK\r\nTC3", {{"OK"}}},
    {"answer: overlong dropped with its CR, next kept", kAnswerLines, kOverlong + "\r\nRING\r\n", {{"RING"}},
     kMaxATLine + 2},
    {"device: overlong dropped, next kept", kDeviceLines, kOverlong + "\rRING\r", {{"RING"}}, kMaxATLine + 1},
    {"device: the longest line kept", kDeviceLines, kLongest + "\r\n", {{kLongest}}},
    {"device: PDU body ends at its CR", kDeviceLines, "\r\n+CMT: ,5\r\n0011223344\r\nRING\r\n",
     {{"+CMT: ,5"}, {"0011223344", true}, {"RING"}}, 0, "+CMT:", 512},
    {"device: body of known length holds line ends", kDeviceLines, "+CMT: \"1\",7\r\nab\ncd\ne\r\nRING\r\n",
     {{"+CMT: \"1\",7"}, {"ab\ncd\ne", true}, {"RING"}}, 0, "+CMT:", 7},
    {"device: body after a header without LF", kDeviceLines, "+CBM: 3\rABC\rOK\r",
     {{"+CBM: 3"}, {"ABC", true}, {"OK"}}, 0, "+CBM:", 3},
    {"device: empty body", kDeviceLines, "+CMT: ,0\r\n\r\nRING\r", {{"+CMT: ,0"}, {"", true}, {"RING"}}, 0, "+CMT:", 512},
};

class LineFramer : public ::testing::TestWithParam<FramerCase> {};

TEST_P(LineFramer, SameItemsHoweverTheStreamIsCut) {
  const FramerCase& c = GetParam();
  const std::string& s = c.Stream;
  const auto check = [&](const std::vector<std::string>& chunks, const std::string& how) {
    const TFramed got = Frame(c, chunks);
    EXPECT_EQ(got.Lines, c.Expected) << how;
    EXPECT_EQ(got.Dropped, c.Dropped) << how;
  };
  check({s}, "whole");
  std::vector<std::string> bytes;
  for (char b : s) bytes.emplace_back(1, b);
  check(bytes, "byte by byte");
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (s.size() > 200) {
      check({s.substr(0, i), s.substr(i)}, "cut at " + std::to_string(i));
      continue;
    }
    for (std::size_t j = i; j <= s.size(); ++j)
      check({s.substr(0, i), s.substr(i, j - i), s.substr(j)}, "cut at " + std::to_string(i) + "," + std::to_string(j));
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, LineFramer, ::testing::ValuesIn(kCases));

TEST(LineFramerSpans, LinesKnowWhereTheyAreInTheStream) {
  TLineFramer framer(kAnswerLines);
  framer.Clear(100);
  framer.Feed("\r\nTC35\r\n\r\nOK\r\n");
  TFramedLine line;
  ASSERT_TRUE(framer.Next(line));
  EXPECT_EQ(line.Text, "TC35");
  EXPECT_EQ(line.Start, 102u);
  EXPECT_EQ(line.End, 108u);
  ASSERT_TRUE(framer.Next(line));
  EXPECT_EQ(line.Start, 110u);
  EXPECT_EQ(framer.Position(), 114u);
  EXPECT_EQ(framer.Buffered(), 0u);
}

TEST(LineFramerSpans, BoundedWhileNobodyTakesTheLines) {
  TLineFramer framer(kDeviceLines, 64);
  for (int i = 0; i < 100; ++i) framer.Feed("RING\r\n");
  EXPECT_LE(framer.Buffered(), 64u);
  EXPECT_EQ(framer.TakeDropped(), 600u - 64u);
  // The line cut by the overflow goes; the whole ones after it come out as they were.
  TFramedLine line;
  int lines = 0;
  while (framer.Next(line)) {
    EXPECT_EQ(line.Text, "RING");
    ++lines;
  }
  EXPECT_GE(lines, 9);
  EXPECT_EQ(framer.Buffered(), 0u);
}

}  // namespace
}  // namespace smskit
