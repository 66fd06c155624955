/*
 * Tests the logging and notification layer above a transport, with both of its neighbours replaced
 * by in-memory doubles. TMemoryTransport supplies the bytes and can be told to fail or to deliver
 * short reads, while TRecordingLogger keeps each chunk before any formatting. Comparing what the
 * two hold after a call shows the order of logging and transfer, also when one of them throws. The
 * last two tests use the same doubles to check Log and LogFromStream.
 */
#include "smskit/connect/communication_connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smskit/connect/logger.h"

namespace smskit {
namespace {

// The defaulted comparison lets a test check the whole log, order included, against one literal
// vector.
struct Logged {
  std::string name;
  int channel;
  std::string text;
  bool operator==(const Logged&) const = default;
};

// Keeps every chunk it is given, unformatted.
class TRecordingLogger : public TLogger {
 public:
  std::vector<Logged> chunks;
  std::string PreformatText(const std::string& aLogName, std::uint8_t aChannel, const std::string& aText) override {
    chunks.push_back({aLogName, aChannel, aText});
    return aText;
  }
  // PreformatText has already recorded the chunk, so the finished text is dropped.
  void DoLog(const std::string&) override {}

 protected:
  void OpenConn() override {}
  void CloseConn() override {}
};

// An in-memory transport: Write appends to `sent`, Read takes from `incoming`.
class TMemoryTransport : public TCommunicationConnection {
 public:
  // Called here because in a base class destructor virtual calls no longer reach this class's
  // CloseConn.
  ~TMemoryTransport() override { CloseOnDestroy(); }

  std::string sent, incoming;
  bool failWrite = false, failRead = false;
  int writes = 0;
  int readLimit = -1;  // deliver at most this many bytes per Read

  int InQueCount() override { return static_cast<int>(incoming.size()); }
  void PurgeIn() override { incoming.clear(); }
  void PurgeOut() override {}
  int Write(const void* Buf, int Count) override {
    // Counted before the failure check, so a count of 0 proves that Write was not even entered.
    ++writes;
    if (failWrite) throw EComError("write failed");
    sent.append(static_cast<const char*>(Buf), static_cast<std::size_t>(Count));
    return Count;
  }
  int Read(void* Buf, int Count) override {
    if (failRead) throw EComError("read failed");
    // Trimmed first to what is waiting, then to readLimit: with 4 bytes waiting, 4 asked for and a
    // limit of 1, one byte is delivered and three stay for a later Read.
    std::size_t n = std::min(incoming.size(), static_cast<std::size_t>(Count));
    if (readLimit >= 0) n = std::min(n, static_cast<std::size_t>(readLimit));
    incoming.copy(static_cast<char*>(Buf), n);
    incoming.erase(0, n);
    return static_cast<int>(n);
  }
  void Arrive(const std::string& bytes) {
    incoming += bytes;
    // Announces everything waiting, including bytes an earlier handler left, and runs the handler
    // before returning.
    DoOnRxChar(InQueCount());
  }

 protected:
  void OpenConn() override {}
  void CloseConn() override {}
};

class CommunicationConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger.Open();
    port.SetLogger(&logger);
    port.SetLogName("PORT");
  }
  // Declared before the port and therefore destroyed after it, so the port's logger outlives the
  // port.
  TRecordingLogger logger;
  TMemoryTransport port;
};

TEST_F(CommunicationConnectionTest, SendLogsOnChannelOneThenWrites) {
  EXPECT_EQ(port.Send("AT\r"), 3);
  EXPECT_EQ(port.Send(""), 0);
  EXPECT_EQ(port.sent, "AT\r");
  // The empty string is not short-cut: it reaches Write and leaves a chunk of its own in the log.
  EXPECT_EQ(port.writes, 2);
  EXPECT_EQ(logger.chunks, (std::vector<Logged>{{"PORT", 1, "AT\r"}, {"PORT", 1, ""}}));
}

TEST_F(CommunicationConnectionTest, RetrieveReturnsWhatWasReadAndLogsItOnChannelTwo) {
  struct Case {
    const char* name;
    std::string incoming;
    int readLimit;
    int count;
    std::string expected;
  };
  // The binary row gives its length explicitly, since a string built from the bare literal would
  // end at the leading zero byte.
  const Case cases[] = {
      {"all", "OK\r\n", -1, 4, "OK\r\n"},
      {"fewer bytes than asked", "OK", -1, 10, "OK"},
      {"transport delivers less", "OK\r\n", 1, 4, "O"},
      {"nothing asked", "OK", -1, 0, ""},
      {"negative count", "OK", -1, -5, ""},
      {"binary", std::string("\0\xFF", 2), -1, 2, std::string("\0\xFF", 2)},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    logger.chunks.clear();
    port.incoming = tc.incoming;
    port.readLimit = tc.readLimit;
    EXPECT_EQ(port.Retrieve(tc.count), tc.expected);
    // Exactly one chunk is expected in each case, even when nothing was read.
    EXPECT_EQ(logger.chunks, (std::vector<Logged>{{"PORT", 2, tc.expected}}));
  }
}

TEST_F(CommunicationConnectionTest, TransportErrorsPropagateAfterOrInsteadOfLogging) {
  port.failWrite = true;
  EXPECT_THROW(port.Send("AT"), EComError);
  EXPECT_EQ(logger.chunks, (std::vector<Logged>{{"PORT", 1, "AT"}}));  // logged before the attempt

  logger.chunks.clear();
  port.failRead = true;
  port.incoming = "OK";
  EXPECT_THROW(port.Retrieve(2), EComError);
  EXPECT_TRUE(logger.chunks.empty());  // logged only after a successful read
}

TEST_F(CommunicationConnectionTest, LoggerErrorsStopSendBeforeWritingAndRetrieveAfterReading) {
  // Throwing from this handler makes the port's own Log call fail, which shows where in Send and
  // Retrieve that call sits.
  logger.AcceptChannel = [](TComponent*, const std::string&, std::uint8_t, bool&) {
    throw EFOpenError("log file unavailable");
  };
  EXPECT_THROW(port.Send("AT"), EFOpenError);
  EXPECT_EQ(port.writes, 0);

  port.incoming = "OK";
  EXPECT_THROW(port.Retrieve(2), EFOpenError);
  // Retrieve logs last, so when the logger throws, the bytes have left the transport but never
  // reach the caller.
  EXPECT_EQ(port.incoming, "");  // the bytes were taken
}

TEST_F(CommunicationConnectionTest, RxCharRaisesWhicheverHandlerIsInstalled) {
  std::vector<std::string> got;
  port.OnRxChar = [&](TObject* sender, int count) {
    EXPECT_EQ(sender, &port);
    got.push_back("app:" + port.Retrieve(count));
  };
  port.Arrive("ring");

  // A client takes the transport over and gives it back later.
  TCommRxCharEvent saved = port.OnRxChar;
  // Serves a single notification: it takes "OK", then puts the application's handler back, which
  // is why "later" is logged under "app" again.
  port.OnRxChar = [&](TObject*, int count) {
    got.push_back("client:" + port.Retrieve(count));
    port.OnRxChar = saved;  // replacing the handler from within it is allowed
  };
  port.Arrive("OK");
  port.Arrive("later");
  EXPECT_EQ(got, (std::vector<std::string>{"app:ring", "client:OK", "app:later"}));

  port.OnRxChar = nullptr;
  EXPECT_FALSE(port.OnRxChar);
  port.Arrive("dropped");  // no handler: nothing happens, the bytes stay
  // The 7 bytes of "dropped" are still queued, because it is the handler that takes them with
  // Retrieve.
  EXPECT_EQ(port.InQueCount(), 7);
}

TEST(LogConnectionTest, FormatLogRunsWithOrWithoutALogger) {
  TMemoryTransport port;
  std::vector<int> formatted;
  port.OnFormatLog = [&](TComponent* sender, std::uint8_t channel, std::string& text) {
    EXPECT_EQ(sender, &port);
    formatted.push_back(channel);
    text = "<" + text + ">";
  };
  port.Log(3, "no logger");
  EXPECT_EQ(formatted, std::vector<int>{3});

  TRecordingLogger logger;
  logger.Open();
  port.SetLogger(&logger);
  port.SetLogName("EMI");
  // The format handler changes its text in place, so Log has to give it a copy for the caller's
  // string to stay as it was.
  const std::string original = "data";
  port.Log(1, original);
  EXPECT_EQ(original, "data");
  EXPECT_EQ(logger.chunks, (std::vector<Logged>{{"EMI", 1, "<data>"}}));
  // This logger was declared after the port and is destroyed first, so it is detached while both
  // still exist.
  port.SetLogger(nullptr);
}

TEST(LogConnectionTest, LogFromStreamLogsTheWholeStreamAndKeepsItsPosition) {
  TMemoryTransport port;
  TRecordingLogger logger;
  logger.Open();
  port.SetLogger(&logger);
  TStringStream stream("hello world");
  // Position 6 is the start of "world"; the log must nevertheless begin with "hello", and the
  // position must be 6 again afterwards.
  stream.SetPosition(6);
  port.LogFromStream(2, stream);
  EXPECT_EQ(stream.GetPosition(), 6);
  TStringStream empty;
  port.LogFromStream(1, empty);
  // No log name was set on this port, hence the empty names; the empty stream still produces a
  // chunk.
  EXPECT_EQ(logger.chunks, (std::vector<Logged>{{"", 2, "hello world"}, {"", 1, ""}}));
  port.SetLogger(nullptr);
}

}  // namespace
}  // namespace smskit
