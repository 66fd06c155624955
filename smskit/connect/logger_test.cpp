/*
 * Checks the text loggers byte for byte, first the line format over a memory stream, then
 * activation and filtering, then real files in scratch directories. Most tests set flags, limits
 * and callbacks on an inactive logger, open it, send chunks through Log and compare the
 * accumulated text with a literal. Last name, last channel and line length carry over from one Log
 * call to the next, so the expected text depends on the order of the chunks, and a fresh logger is
 * used wherever a clean start matters. The last test runs several threads through one logger and
 * parses the file they leave.
 */
#include "smskit/connect/logger.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "smskit/platform/file_stream.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

// Whether `text` has the shape of `pattern`: '#' stands for a digit, every other character for itself.
bool HasShape(const std::string& text, std::string_view pattern) {
  // Comparing the lengths first keeps pattern[i] within bounds in the loop and makes this a match
  // of the whole text, not of a prefix.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '#' ? !digit : text[i] != pattern[i]) return false;
  }
  return true;
}

namespace fs = std::filesystem;

// A stream logger over a memory stream; CloseConn has nothing to release.
class TMemoryLogger : public TStreamLogger {
 public:
  // The stream has to be set here, before a test opens the logger, because SetLogStream is refused
  // while the logger is active.
  TMemoryLogger() { SetLogStream(&stream); }
  // Closing belongs in this destructor: here the CloseConn override and the stream member still
  // exist, while a virtual call from a base destructor could no longer reach the override.
  ~TMemoryLogger() override { CloseOnDestroy(); }
  const std::string& Text() const { return stream.GetDataString(); }

  TStringStream stream;
  std::string stamp;  // when set, replaces the clock

 protected:
  void CloseConn() override {}
  // An empty stamp falls through to the base class, so a test that sets lfStamp without a fixed
  // stamp gets the real clock.
  std::string StampText() override { return stamp.empty() ? TStreamLogger::StampText() : stamp; }
};

// The arguments of one Log call, so that a case can list a whole conversation.
struct Chunk {
  std::string name;
  std::uint8_t channel;
  std::string text;
};

// Builds the expected "HH " groups apart from the logger's own conversion, including the space
// after the last byte.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The loop variable is unsigned because a plain char may be negative from 0x80 up, and b >> 4
  // would then index before the digit table.
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
    out += ' ';
  }
  return out;
}

using test::ReadFile;

TEST(StreamLoggerTest, WorkedExampleByteForByte) {
  TMemoryLogger logger;
  logger.Open();
  logger.Log("COM", 1, "AT\r");
  logger.Log("COM", 2, "OK");
  // Even the first chunk starts with a line break, since "COM" differs from the logger's initial
  // empty name. The second break comes from the channel going from 1 to 2.
  EXPECT_EQ(logger.Text(), "\r\nCOM-01)41 54 0D \r\nCOM-02)4F 4B ");

  TMemoryLogger raw;
  raw.SetLogFlags(kDefaultLogFlags - TLogFormatFlags{lfHexadecimal});
  raw.Open();
  raw.Log("COM", 1, "AT\r");
  raw.Log("COM", 2, "OK");
  // Raw output has a space between the header and the data, which hexadecimal output lacks. The
  // chunk's own carriage return is written as it is, ahead of the logger's line break.
  EXPECT_EQ(raw.Text(), "\r\nCOM-01) AT\r\r\nCOM-02) OK");
}

TEST(StreamLoggerTest, LineFormatCases) {
  const TLogFormatFlags raw = kDefaultLogFlags - TLogFormatFlags{lfHexadecimal};
  const std::string bytes30(30, 'Z');
  struct Case {
    const char* name;
    TLogFormatFlags flags;
    // Zero turns the length limit off.
    int maxLineLength;
    std::vector<Chunk> chunks;
    std::string expected;
  };
  // The length counts header and data but not the line break. With a limit of 10, "COM-01)" is 7
  // and "41 " makes 10, so the line is full after one byte; the break is held back until another
  // byte arrives, even if that is in a later chunk, and no break trails the output. With lfAutoCR
  // a break is written after each chunk at once, so a following channel change adds a second one
  // and leaves an empty line. Without the divide flags a channel change writes only "02)", without
  // the name.
  const Case cases[] = {
      {"same name and channel continue the line", kDefaultLogFlags, 80,
       {{"COM", 1, "A"}, {"COM", 1, "B"}}, "\r\nCOM-01)41 42 "},
      {"auto CR and a channel change leave an empty line", kDefaultLogFlags + TLogFormatFlags{lfAutoCR}, 80,
       {{"COM", 1, "A"}, {"COM", 2, "B"}}, "\r\nCOM-01)41 \r\n\r\nCOM-02)42 \r\n"},
      {"auto CR with the same channel: one line per chunk", kDefaultLogFlags + TLogFormatFlags{lfAutoCR}, 80,
       {{"COM", 1, "A"}, {"COM", 1, "B"}}, "\r\nCOM-01)41 \r\nCOM-01)42 \r\n"},
      {"a name change divides", kDefaultLogFlags, 80,
       {{"A", 1, "x"}, {"B", 1, "y"}}, "\r\nA-01)78 \r\nB-01)79 "},
      {"a name change without dividing writes the header inline", {lfInsertName, lfInsertChannel}, 0,
       {{"A", 1, "x"}, {"B", 1, "y"}, {"B", 2, "z"}}, "A-01) xB-01) y02) z"},
      {"channel only", {lfInsertChannel, lfDivideChannels}, 80,
       {{"X", 1, "a"}, {"X", 2, "b"}}, "\r\n01) a\r\n02) b"},
      {"no header", {lfDivideChannels}, 80, {{"X", 1, "ab"}, {"X", 2, "cd"}}, "\r\nab\r\ncd"},
      {"raw bytes stay raw", raw, 0, {{"C", 1, std::string("\0\xFF\n", 3)}},
       std::string("\r\nC-01) \0\xFF\n", 11)},
      {"hex of every nibble", kDefaultLogFlags, 0, {{"C", 0xAB, std::string("\x00\x7F\x80\xFF", 4)}},
       "\r\nC-AB)00 7F 80 FF "},
      // 7 header characters + 25 groups of 3 = 82: the line breaks past column 80.
      {"80 columns repeat the header", kDefaultLogFlags, 80, {{"COM", 1, bytes30}},
       "\r\nCOM-01)" + Hex(bytes30.substr(0, 25)) + "\r\nCOM-01)" + Hex(bytes30.substr(25))},
      {"a line filled by the last byte breaks before the next chunk", kDefaultLogFlags, 10,
       {{"COM", 1, "AB"}, {"COM", 1, "C"}}, "\r\nCOM-01)41 \r\nCOM-01)42 \r\nCOM-01)43 "},
      {"no length limit", kDefaultLogFlags, 0, {{"COM", 1, std::string(500, 'Q')}},
       "\r\nCOM-01)" + Hex(std::string(500, 'Q'))},
      {"empty chunk", kDefaultLogFlags, 80, {{"COM", 1, ""}}, ""},
      {"empty chunk with auto CR", kDefaultLogFlags + TLogFormatFlags{lfAutoCR}, 80, {{"COM", 1, ""}}, "\r\n"},
      // The empty chunk takes the last channel with it, so channel 2's byte continues the line.
      {"an empty chunk still moves the last channel", kDefaultLogFlags, 80,
       {{"COM", 1, "A"}, {"COM", 2, ""}, {"COM", 2, "B"}}, "\r\nCOM-01)41 42 "},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TMemoryLogger logger;
    logger.SetLogFlags(tc.flags);
    logger.SetMaxLineLength(tc.maxLineLength);
    logger.Open();
    for (const Chunk& c : tc.chunks) logger.Log(c.name, c.channel, c.text);
    EXPECT_EQ(logger.Text(), tc.expected);
  }
}

TEST(StreamLoggerTest, StampStartsEveryLineAndCountsTowardsTheLength) {
  TMemoryLogger logger;
  logger.stamp = "STAMP";
  logger.SetLogFlags(kDefaultLogFlags + TLogFormatFlags{lfStamp});
  logger.SetMaxLineLength(16);  // "STAMP)COM-01)" is 13 characters
  logger.Open();
  logger.Log("COM", 1, "AB");
  // After the first byte the line holds 13 + 3 = 16 characters and is full, so the second byte
  // gets a new line with its own stamp and header.
  EXPECT_EQ(logger.Text(), "\r\nSTAMP)COM-01)41 \r\nSTAMP)COM-01)42 ");
}

TEST(StreamLoggerTest, DefaultStampIsTheLocalDateAndTime) {
  TMemoryLogger logger;
  // With no divide flag there is no leading line break, so the shape below can cover the complete
  // output.
  logger.SetLogFlags({lfStamp});
  logger.Open();
  logger.Log("COM", 1, "x");
  EXPECT_TRUE(HasShape(logger.Text(), "####-##-## ##:##:##)x")) << logger.Text();
}

TEST(StreamLoggerTest, DivideStreamStartsLinesWhereTheCallbackSays) {
  TMemoryLogger logger;
  logger.SetLogFlags(kDefaultLogFlags - TLogFormatFlags{lfHexadecimal} + TLogFormatFlags{lfDivideStream});
  std::vector<int> asked;
  logger.OnDivideStream = [&](TComponent* sender, const std::string& name, std::uint8_t channel,
                              std::string& text, int& I, bool& divide) {
    EXPECT_EQ(sender, &logger);
    EXPECT_EQ(name, "COM");
    EXPECT_EQ(channel, 2);
    EXPECT_FALSE(divide);
    asked.push_back(I);
    divide = I > 1 && text[static_cast<std::size_t>(I - 2)] == '\n';
  };
  logger.Open();
  logger.Log("COM", 2, "ab\ncd\n");
  // Byte 1 follows a name change, so the callback is not asked about it.
  EXPECT_EQ(asked, (std::vector<int>{2, 3, 4, 5, 6}));
  // The final line feed starts no new line, because no byte follows it for the callback to be
  // asked about.
  EXPECT_EQ(logger.Text(), "\r\nCOM-02) ab\n\r\nCOM-02) cd\n");
}

// A callback that never divides makes the logger consider every byte on its own; the output must
// be the same as without it, for any line length and any mix of chunks.
TEST(StreamLoggerTest, ACallbackThatNeverDividesChangesNothing) {
  // The mix covers a continued line, a name change carried by an empty chunk, a channel change and
  // a chunk longer than every positive limit below.
  const std::vector<Chunk> chunks = {{"COM", 1, "AT+CMGL=4\r"}, {"COM", 2, std::string(37, '\x7E')},
                                     {"COM", 2, "OK"}, {"EMI", 2, ""}, {"EMI", 3, std::string(200, 'e')},
                                     {"COM", 1, "x"}};
  for (TLogFormatFlags base : {kDefaultLogFlags, kDefaultLogFlags - TLogFormatFlags{lfHexadecimal},
                               TLogFormatFlags{lfInsertChannel, lfAutoCR, lfStamp}}) {
    // The limits lie below, at and just above the 10 characters that "COM-01)" and one hexadecimal
    // group take, where an off-by-one would show; 0 and -1 are the values that are not positive.
    for (int max : {0, 1, 5, 9, 10, 11, 16, 80, -1}) {
      SCOPED_TRACE("max line length " + std::to_string(max));
      TMemoryLogger plain, asked;
      // A fixed stamp keeps the two texts comparable; with the real clock a second could pass
      // between the two runs.
      plain.stamp = asked.stamp = "T";
      plain.SetLogFlags(base);
      asked.SetLogFlags(base + TLogFormatFlags{lfDivideStream});
      asked.OnDivideStream = [](TComponent*, const std::string&, std::uint8_t, std::string&, int&, bool&) {};
      for (TMemoryLogger* l : {&plain, &asked}) {
        l->SetMaxLineLength(max);
        l->Open();
        for (const Chunk& c : chunks) l->Log(c.name, c.channel, c.text);
      }
      EXPECT_EQ(plain.Text(), asked.Text());
    }
  }
}

TEST(StreamLoggerTest, DivideStreamMayRewriteTheChunk) {
  struct Case {
    const char* name;
    std::function<void(std::string&, int&)> edit;
    std::string expected;
  };
  const Case cases[] = {
      {"skip a byte", [](std::string&, int& I) { if (I == 2) I = 3; }, "\r\nC-01) ac"},
      {"cut the text short", [](std::string& text, int& I) { if (I == 2) text.resize(1); }, "\r\nC-01) a"},
      {"move past the end", [](std::string&, int& I) { if (I == 2) I = 1000; }, "\r\nC-01) a"},
      {"replace the rest", [](std::string& text, int& I) { if (I == 2) text = "aXY"; }, "\r\nC-01) aXY"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TMemoryLogger logger;
    logger.SetLogFlags(kDefaultLogFlags - TLogFormatFlags{lfHexadecimal} + TLogFormatFlags{lfDivideStream});
    logger.OnDivideStream = [&](TComponent*, const std::string&, std::uint8_t, std::string& text, int& I,
                                bool&) { tc.edit(text, I); };
    logger.Open();
    logger.Log("C", 1, "abc");
    EXPECT_EQ(logger.Text(), tc.expected);
  }
}

TEST(LoggerTest, InactiveLoggerWithoutAutoOpenDropsEverything) {
  TMemoryLogger logger;
  int events = 0;
  logger.BeforeOpen = [&](TConnection*) { ++events; };
  logger.AcceptChannel = [&](TComponent*, const std::string&, std::uint8_t, bool&) { ++events; };
  logger.Log("COM", 1, "AT");
  // Both handlers count, so zero shows that the chunk is dropped before the filter is asked and
  // before any attempt to open.
  EXPECT_EQ(events, 0);
  EXPECT_EQ(logger.Text(), "");
}

TEST(LoggerTest, RefusedChunksLeaveNoTrace) {
  TMemoryLogger logger;
  std::vector<std::string> seen;
  logger.AcceptChannel = [&](TComponent* sender, const std::string& name, std::uint8_t channel, bool& accept) {
    EXPECT_EQ(sender, &logger);
    EXPECT_TRUE(accept);
    seen.push_back(name + ":" + std::to_string(channel));
    // The handler receives accept as true, so it only has to act in order to refuse.
    accept = channel != 3;
  };
  logger.Open();
  logger.Log("COM", 1, "A");
  logger.Log("EMI", 3, "error text");
  logger.Log("COM", 1, "B");
  // The refused chunk changed neither the last name nor the last channel: no new line.
  EXPECT_EQ(logger.Text(), "\r\nCOM-01)41 42 ");
  EXPECT_EQ(seen, (std::vector<std::string>{"COM:1", "EMI:3", "COM:1"}));
}

TEST(LoggerTest, SettersRefusedWhileActive) {
  TMemoryLogger logger;
  // AutoOpen can be set here only because the logger is not open yet.
  logger.SetAutoOpen(true);
  logger.Open();
  try {
    logger.SetAutoOpen(false);
    FAIL();
  } catch (const EConnectError& e) {
    EXPECT_EQ(e.Message, "Connection is active");
  }
  TStringStream other;
  EXPECT_THROW(logger.SetLogStream(&other), EConnectError);
  // A refused setter must leave the old value in place, not just throw.
  EXPECT_TRUE(logger.GetAutoOpen());
  EXPECT_EQ(logger.GetLogStream(), &logger.stream);
}

TEST(LoggerTest, OpeningAppendsToTheStream) {
  TMemoryLogger logger;
  logger.stream.WriteBuffer("old", 3);
  // Rewinding makes the test meaningful: if Open did not move to the end, the log text would
  // overwrite "old".
  logger.stream.SetPosition(0);
  logger.Open();
  logger.Log("C", 1, "x");
  EXPECT_EQ(logger.Text(), "old\r\nC-01)78 ");
}

TEST(FileLoggerTest, IsOnTheCommunicationPage) {
  // The class is looked up by its name as a string, so this fails if the component is not
  // registered.
  const TComponentClass* c = FindComponentClass("TFileLogger");
  ASSERT_NE(c, nullptr);
  // It is created without an owner, which leaves the unique_ptr as the only one to delete it.
  std::unique_ptr<TComponent> made = c->Create(nullptr);
  EXPECT_NE(dynamic_cast<TFileLogger*>(made.get()), nullptr);
  bool onPage = false;
  for (const TRegisteredComponent& r : RegisteredComponents())
    onPage = onPage || (r.Page == "Communication" && r.Class.Name == "TFileLogger");
  EXPECT_TRUE(onPage);
}

TEST(FileLoggerTest, AutoOpenAppendsEachChunkAndClosesTheFileBetween) {
  test::TScratchDir dir;
  const std::string file = dir.File("traffic.log");
  TFileLogger logger;
  logger.SetLogFile(file);
  logger.SetAutoOpen(true);
  std::vector<std::string> events;
  logger.BeforeOpen = [&](TConnection*) { events.push_back("BeforeOpen"); };
  logger.AfterOpen = [&](TConnection*) { events.push_back("AfterOpen"); };
  logger.BeforeClose = [&](TConnection*) { events.push_back("BeforeClose"); };
  logger.AfterClose = [&](TConnection*) { events.push_back("AfterClose"); };

  logger.Log("COM", 1, "AT\r");
  EXPECT_FALSE(logger.GetActive());
  EXPECT_EQ(ReadFile(file), "\r\nCOM-01)41 54 0D ");
  {
    // Closed between chunks: another writer gets the file.
    TFileLogger other;
    // This logger is destroyed at the end of the block and must release the file there, or the
    // next Log could not open it.
    other.SetLogFile(file);
    EXPECT_NO_THROW(other.Open());
  }
  logger.Log("COM", 2, "OK");
  // The second chunk starts a new line because the channel changed, not because the file was
  // reopened; the line state outlives each close.
  EXPECT_EQ(ReadFile(file), "\r\nCOM-01)41 54 0D \r\nCOM-02)4F 4B ");
  const std::vector<std::string> once = {"BeforeOpen", "AfterOpen", "BeforeClose", "AfterClose"};
  std::vector<std::string> twice = once;
  // Each Log call runs the full cycle of four events, so two calls give the sequence twice.
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(events, twice);
}

TEST(FileLoggerTest, OpeningAnExistingFileAppends) {
  test::TScratchDir dir;
  const std::string file = dir.File("old.log");
  // The temporary stream is destroyed at the end of this statement, so the text is written and the
  // file closed before the logger opens it.
  std::ofstream(file, std::ios::binary) << "earlier session\n";
  TFileLogger logger;
  logger.SetLogFile(file);
  logger.Open();
  logger.Log("COM", 1, "A");
  logger.Close();
  EXPECT_EQ(ReadFile(file), "earlier session\n\r\nCOM-01)41 ");
}

TEST(FileLoggerTest, OtherWritersAreDeniedWhileOpenButReadersAreNot) {
  test::TScratchDir dir;
  const std::string file = dir.File("shared.log");
  TFileLogger first;
  first.SetLogFile(file);
  first.Open();
  first.Log("A", 1, "x");

  TFileLogger second;
  second.SetLogFile(file);
  EXPECT_THROW(second.Open(), EFOpenError);
  EXPECT_FALSE(second.GetActive());
  second.SetAutoOpen(true);
  // With AutoOpen the failed open reaches the caller of Log as an exception instead of dropping
  // the chunk silently.
  EXPECT_THROW(second.Log("B", 1, "y"), EFOpenError);

  EXPECT_EQ(ReadFile(file), "\r\nA-01)78 ");
  {
    // The reader has to deny nothing itself, because the first logger still holds the file for
    // writing.
    TFileStream reader(file, fmOpenRead | fmShareDenyNone);
    // Ten bytes: 2 for the line break, 5 for "A-01)" and 3 for "78 ".
    EXPECT_EQ(reader.GetSize(), 10);
  }
  first.Close();
  EXPECT_NO_THROW(second.Log("B", 1, "y"));
  // The full header before "79 " shows that the failed attempt did not advance the line state; had
  // it done so, name and channel would count as unchanged and no header would appear.
  EXPECT_EQ(ReadFile(file), "\r\nA-01)78 \r\nB-01)79 ");
}

TEST(FileLoggerTest, TheDesignEnvironmentTouchesNoFile) {
  test::TScratchDir dir;
  const std::string file = dir.File("design.log");
  TFileLogger logger;
  // Design mode has to be set before Open, which is where the file would otherwise be created.
  logger.SetDesigning(true);
  logger.SetLogFile(file);
  logger.Open();
  EXPECT_TRUE(logger.GetActive());
  EXPECT_EQ(logger.GetLogStream(), nullptr);
  // The logger is active but has no stream, so logging must get by without one.
  logger.Log("COM", 1, "A");
  logger.Close();
  EXPECT_FALSE(fs::exists(file));
}

TEST(FileLoggerTest, AFileThatCannotBeCreatedFailsTheLog) {
  test::TScratchDir dir;
  TFileLogger logger;
  // The parent directories do not exist and the logger does not create them, so the failure is
  // EFCreateError, unlike the EFOpenError for an existing file that is in use.
  logger.SetLogFile(dir.File("missing/dir/x.log"));
  logger.SetAutoOpen(true);
  EXPECT_THROW(logger.Log("COM", 1, "A"), EFCreateError);
  // The exception must leave the logger inactive again, both after an automatic and after an
  // explicit open.
  EXPECT_FALSE(logger.GetActive());
  EXPECT_THROW(logger.Open(), EFCreateError);
  EXPECT_FALSE(logger.GetActive());
}

TEST(FileLoggerTest, ChangingTheFileOfAnActiveLoggerMovesToTheNewFile) {
  test::TScratchDir dir;
  const std::string a = dir.File("a.log"), b = dir.File("b.log");
  TFileLogger logger;
  logger.SetLogFile(a);
  logger.Open();
  // The counters are attached after the first Open, so they record only what the change of file
  // causes.
  int closeEvents = 0, openEvents = 0;
  logger.BeforeClose = [&](TConnection*) { ++closeEvents; };
  logger.AfterClose = [&](TConnection*) { ++closeEvents; };
  logger.AfterOpen = [&](TConnection*) { ++openEvents; };

  logger.SetLogFile(b);
  EXPECT_TRUE(logger.GetActive());
  EXPECT_EQ(closeEvents, 0);
  // Opening the new file does raise its event, although closing the old one raises none.
  EXPECT_EQ(openEvents, 1);
  logger.Log("COM", 1, "A");
  EXPECT_EQ(ReadFile(b), "\r\nCOM-01)41 ");
  TFileLogger other;
  other.SetLogFile(a);
  EXPECT_NO_THROW(other.Open());  // a was released

  // An empty name closes the current file, again without close events, and opens nothing in its
  // place.
  logger.SetLogFile("");
  EXPECT_FALSE(logger.GetActive());
  EXPECT_EQ(closeEvents, 0);

  TFileLogger closed;
  closed.SetLogFile(a);
  closed.SetLogFile(b);
  EXPECT_FALSE(closed.GetActive());  // a closed logger stays closed
}

// Several threads log through one logger that opens and closes its file for every chunk;
// every line must come out whole, with its own header and only its own thread's bytes.
TEST(FileLoggerTest, ConcurrentChunksNeverInterleaveWithinALine) {
  test::TScratchDir dir;
  const std::string file = dir.File("threads.log");
  TFileLogger logger;
  logger.SetLogFile(file);
  logger.SetAutoOpen(true);
  // Raw output lets the check below compare the letters directly.
  logger.SetLogFlags(kDefaultLogFlags - TLogFormatFlags{lfHexadecimal});
  // Without a length limit, lines break only where the name changes, so one line may hold several
  // chunks of the same thread.
  logger.SetMaxLineLength(0);

  constexpr int kThreads = 6, kChunks = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. An exception from Log would
    // leave the thread function and end the whole program.
    threads.emplace_back([&logger, t] {
      const std::string name = "T" + std::to_string(t);
      // Thread t writes t + 1 copies of its own letter, so T2 logs "ccc" and a foreign byte in its
      // line stands out.
      const std::string chunk(1 + t, static_cast<char>('a' + t));
      for (int i = 0; i < kChunks; ++i) logger.Log(name, 1, chunk);
    });
  }
  for (auto& th : threads) th.join();

  const std::string text = ReadFile(file);
  // The first chunk starts with a line break, which is why parsing begins at position 2.
  ASSERT_EQ(text.substr(0, 2), "\r\n");
  std::vector<int> bytes(kThreads, 0);
  std::size_t pos = 2;
  // The last line has no break after it, so pos then becomes text.size() + 2 and ends the loop. A
  // trailing break would give pos == text.size() and an empty line that fails the shape check.
  while (pos <= text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string l = text.substr(pos, end - pos);
    // "T<digit>-01) <letters>"
    ASSERT_TRUE(l.size() > 7 && HasShape(l.substr(0, 7), "T#-01) ")) << l;
    // The shape check has established that this is a digit, and the limit is asserted before t is
    // used as an index.
    const int t = l[1] - '0';
    const std::string chunk = l.substr(7);
    ASSERT_LT(t, kThreads) << l;
    EXPECT_EQ(chunk, std::string(chunk.size(), static_cast<char>('a' + t))) << l;
    bytes[static_cast<std::size_t>(t)] += static_cast<int>(chunk.size());
    pos = end + 2;
  }
  // Counting bytes instead of lines works however the threads took turns, and shows that no chunk
  // was lost or doubled: T2 must total 150 * 3 = 450.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bytes[static_cast<std::size_t>(t)], kChunks * (1 + t));
}

}  // namespace
}  // namespace smskit
