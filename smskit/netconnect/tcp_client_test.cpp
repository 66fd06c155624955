/*
 * Drives a TTCPClient against a listening server that the fixture owns. What the server receives
 * is gathered under one lock and signalled through a condition variable; what the client's
 * handlers see is gathered in the fixture under a second lock. A test therefore waits in two ways:
 * WaitForClient and WaitFor block until the far end has something, while PumpUntil also lets
 * notifications meant for the main thread run. The client starts closed, so each test sets its
 * options first and then calls Open.
 */
#include "smskit/netconnect/tcp_client.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/tcp_server.h"
#include "smskit/connect/errors.h"
#include "smskit/connect/logger.h"
#include "testing/test_chunk_logger.h"
#include "testing/test_support.h"
#include "testing/test_tcp_peer.h"

namespace smskit {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;

using TRecordingLogger = test::TChunkLogger;

// The simulators' listener as the far end: it records what each client sent.
class TFarEnd {
 public:
  TFarEnd() {
    Server.Start({.OnConnect =
                      [this](int id) {
                        std::lock_guard<std::mutex> hold(Lock);
                        Last = id;
                        Changed.notify_all();
                      },
                  .OnReceive =
                      [this](int, std::string_view data) {
                        std::lock_guard<std::mutex> hold(Lock);
                        Received.append(data);
                        // Answers go to the client that connected last, not to the sender's id, so
                        // Echo suits tests with one client at a time.
                        if (Echo) Server.Write(Last, data);
                        Changed.notify_all();
                      },
                  .OnDisconnect = {}});
  }
  ~TFarEnd() { Server.Stop(); }  // before the members its callbacks use go
  // The id of the client that connected since the last call, once it is there.
  int WaitForClient() {
    std::unique_lock<std::mutex> hold(Lock);
    // Relies on ids that start above 0 and grow: after id 1 was taken, only a Last of 2 or more
    // counts as new. When the deadline passes, the old id, or 0, is returned.
    Changed.wait_for(hold, test::kPumpDeadline, [&] { return Last > Taken; });
    Taken = Last;
    return Last;
  }
  bool WaitFor(const std::string& text) {
    std::unique_lock<std::mutex> hold(Lock);
    // TCP keeps no message borders, so the text is sought in all that was gathered, not in the
    // latest piece.
    return Changed.wait_for(hold, test::kPumpDeadline, [&] { return Received.find(text) != std::string::npos; });
  }

  TTCPServer Server;
  bool Echo = false;

 private:
  std::mutex Lock;
  std::condition_variable Changed;
  std::string Received;
  int Last = 0;
  int Taken = 0;
};

class TCPClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Client.SetHost(Far.Server.GetHost());
    Client.SetPort(Far.Server.GetPort());
    Client.OnRxChar = [this](TObject*, int count) {
      std::lock_guard<std::mutex> hold(Lock);
      Received += Client.Retrieve(count);
      Threads.push_back(std::this_thread::get_id());
    };
    Client.OnError = [this](TObject*, int errors) {
      std::lock_guard<std::mutex> hold(Lock);
      Errors.push_back(errors);
    };
  }
  // Lock, Received, Threads and Errors are declared after Client and so are destroyed before it.
  // Closing here ends the notifications that use them while they still exist.
  void TearDown() override { Client.Close(); }

  std::string Got() {
    std::lock_guard<std::mutex> hold(Lock);
    return Received;
  }
  std::size_t ErrorCount() {
    std::lock_guard<std::mutex> hold(Lock);
    return Errors.size();
  }

  // Declared before Client, so the server outlives the connection made to it.
  TFarEnd Far;
  TTCPClient Client;
  std::mutex Lock;
  std::string Received;
  std::vector<std::thread::id> Threads;
  std::vector<int> Errors;
};

TEST_F(TCPClientTest, SendsAndReceivesOnTheChosenThreadWithBothChannelsLogged) {
  TRecordingLogger logger;
  logger.Open();
  Client.SetLogger(&logger);
  for (bool dontSynchronize : {false, true}) {
    SCOPED_TRACE(dontSynchronize);
    Client.SetDontSynchronize(dontSynchronize);
    Client.Open();
    const int id = Far.WaitForClient();
    EXPECT_EQ(Client.Send("ping"), 4);
    ASSERT_TRUE(Far.WaitFor("ping"));
    // The explicit length carries the zero byte; built from the bare literal, the string would end
    // after "po".
    Far.Server.Write(id, std::string("po\0ng", 5));
    ASSERT_TRUE(PumpUntil([&] { return Got().size() == 5; }));
    EXPECT_EQ(Got(), std::string("po\0ng", 5));
    {
      std::lock_guard<std::mutex> hold(Lock);
      // With dontSynchronize false each notification must have run on this thread, with true on
      // another one.
      for (auto t : Threads) EXPECT_EQ(t == std::this_thread::get_id(), !dontSynchronize);
      Received.clear();
      Threads.clear();
    }
    Client.Close();
  }
  const auto chunks = logger.Get();
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks[0], "1:ping");
  EXPECT_NE(std::find(chunks.begin(), chunks.end(), std::string("2:po\0ng", 7)), chunks.end());
  // The logger is local to this test while Client belongs to the fixture, so it is detached before
  // it goes out of scope.
  Client.SetLogger(nullptr);
}

TEST_F(TCPClientTest, ConnectionFailuresNameHostAndPort) {
  test::TRefusingPort refusing;
  test::TFullListener full;
  const struct {
    const char* name;
    std::string host;
    int port;
    std::string message;
  } cases[] = {
      {.name = "refused", .host = "127.0.0.1", .port = refusing.Port,
       .message = "Connection to 127.0.0.1 port " + std::to_string(refusing.Port) + " refused"},
      {.name = "timed out", .host = "127.0.0.1", .port = full.Port,
       .message = "Connection to 127.0.0.1 port " + std::to_string(full.Port) + " timed out after 300 ms"},
      {.name = "unknown host", .host = "no-such-host.invalid", .port = 7, .message = "Cannot find host no-such-host.invalid (port 7): "},
      {.name = "no host", .host = "", .port = 7, .message = "No host set for the TCP connection"},
      {.name = "bad port", .host = "127.0.0.1", .port = 70000, .message = "Port 70000 of host 127.0.0.1 is out of range (1-65535)"},
  };
  // Bounds the wait for the listener that does not accept, and is the 300 that its message must
  // show.
  Client.SetConnectTimeout(300);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client.SetHost(c.host);
    // The setter takes even 70000; host and port are checked in Open, the empty host first.
    Client.SetPort(c.port);
    try {
      Client.Open();
      ADD_FAILURE() << "opened";
    } catch (const EComError& e) {
      // Only the beginning is compared, because the unknown-host message ends in the resolver's
      // own wording.
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
    }
    EXPECT_FALSE(Client.GetActive());
    EXPECT_EQ(Client.GetSocket(), -1);
  }
}

TEST_F(TCPClientTest, PeerCloseAndResetAreOneLineErrorAfterTheBytesSentBefore) {
  const struct {
    bool reset;
    int errors;
    const char* message;
  } cases[] = {{.reset = false, .errors = 0, .message = "closed by the peer"},
               {.reset = true, .errors = ECONNRESET, .message = "reset by the peer"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Client.Open();
    const int id = Far.WaitForClient();
    Far.Server.Write(id, "last words");
    // A reset may discard bytes still under way, so they must be read before it is sent. An
    // orderly close comes after them in the stream and needs no such wait.
    if (c.reset) {
      ASSERT_TRUE(PumpUntil([&] { return Got() == "last words"; }));
    }
    Far.Server.Drop(id, c.reset);
    ASSERT_TRUE(PumpUntil([&] { return ErrorCount() == 1; }));
    EXPECT_EQ(Got(), "last words");
    EXPECT_TRUE(Client.GetPeerGone());
    // The recorded end of the connection stays until Close, so the second attempt must fail with
    // the same words as the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        Client.Send("more");
        ADD_FAILURE() << "sent";
      } catch (const EComError& e) {
        EXPECT_EQ(std::string(e.what()), "Connection to 127.0.0.1 port " + std::to_string(Far.Server.GetPort()) + " " +
                                             c.message);
      }
    }
    {
      std::lock_guard<std::mutex> hold(Lock);
      EXPECT_EQ(Errors, std::vector<int>{c.errors});
      Errors.clear();
      Received.clear();
    }
    Client.Close();
    EXPECT_FALSE(Client.GetPeerGone());
  }
}

TEST_F(TCPClientTest, UnreadInputIsAnnouncedAgainWithoutSpinning) {
  int notices = 0;
  Client.OnRxChar = [&](TObject*, int) { ++notices; };
  Client.Open();
  Far.Server.Write(Far.WaitForClient(), "unread");
  ASSERT_TRUE(PumpUntil([&] { return notices >= 2; }));  // announced again while nobody reads
  // The condition is never true, so this simply pumps for 300 ms. At one notice per 50 ms that
  // adds about six to the two already seen, well under the limit of 30.
  PumpUntil([] { return false; }, 300ms);
  EXPECT_LT(notices, 30);  // about one every 50 ms, not one per loop
  EXPECT_EQ(Client.Retrieve(Client.InQueCount()), "unread");
}

TEST_F(TCPClientTest, ReadsAndWritesGoOnAtTheSameTime) {
  Far.Echo = true;
  // The reader holds the read lock while it waits. If Send needed that lock too, it would be stuck
  // for up to these 20 seconds.
  Client.SetReadTimeout(20000);
  // Without a handler nobody else takes the four echoed bytes before the reader does.
  Client.OnRxChar = nullptr;
  Client.Open();
  Far.WaitForClient();
  std::string answer;
  // This read waits for four bytes while the main thread writes what brings them back.
  std::thread reader([&] { answer = Client.Retrieve(4); });
  Client.Send("echo");
  // Must come before answer is looked at, since the other thread writes it without a lock.
  reader.join();
  EXPECT_EQ(answer, "echo");
}

TEST_F(TCPClientTest, ClosingFromInsideANotificationEndsCleanly) {
  for (bool dontSynchronize : {false, true}) {
    SCOPED_TRACE(dontSynchronize);
    Client.SetDontSynchronize(dontSynchronize);
    std::atomic<bool> closed{false};
    Client.OnRxChar = [&](TObject*, int) {
      // Runs on the main thread in the first round and on the event thread in the second. Either
      // way the client finds itself inside a delivery and abandons the thread instead of waiting
      // for it, which would never end.
      Client.Close();
      closed = true;
    };
    Client.Open();
    Far.Server.Write(Far.WaitForClient(), "x");
    ASSERT_TRUE(PumpUntil([&] { return closed.load(); }));
    EXPECT_FALSE(Client.GetActive());
  }
  Client.SetDontSynchronize(false);
  Client.OnRxChar = nullptr;
  Client.Open();  // and it opens again
  EXPECT_TRUE(Client.GetActive());
}

TEST_F(TCPClientTest, PurgeInDropsWhatWasNotRead) {
  Client.OnRxChar = nullptr;
  Client.SetReadTimeout(0);
  Client.Open();
  const int id = Far.WaitForClient();
  Far.Server.Write(id, "stale");
  // All five bytes must be there before the purge; a late remainder such as "le" would survive it
  // and spoil the next read.
  ASSERT_TRUE(PumpUntil([&] { return Client.InQueCount() == 5; }));
  Client.PurgeIn();
  EXPECT_EQ(Client.InQueCount(), 0);
  Far.Server.Write(id, "fresh");
  ASSERT_TRUE(PumpUntil([&] { return Client.InQueCount() == 5; }));
  EXPECT_EQ(Client.Retrieve(5), "fresh");
  EXPECT_THROW(Client.Retrieve(1), EComError);  // nothing there, no wait
}

}  // namespace
}  // namespace smskit
