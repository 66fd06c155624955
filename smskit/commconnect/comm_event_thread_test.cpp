#include "smskit/commconnect/comm_event_thread.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "sim/pty.h"
#include "smskit/commconnect/comm.h"
#include "smskit/connect/errors.h"
#include "smskit/platform/clock.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;
constexpr unsigned kDeadlineMs = 10000;

using test::PumpUntil;

class EventThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Far.Start([](std::string_view) {});
    Port.SetDeviceName(Far.GetDevicePath());
    Port.SetLockDirectory(LockDir.String());
  }
  void TearDown() override { Port.Close(); }
  test::TScratchDir LockDir{"smskit-evt"};
  TPseudoTerminal Far;
  TComm Port;
};

TEST_F(EventThreadTest, OnRxCharRunsOnTheMainThreadOrOnTheEventThread) {
  for (bool dontSynchronize : {false, true}) {
    SCOPED_TRACE(dontSynchronize ? "DontSynchronize" : "synchronised");
    std::atomic<bool> onMain{false};
    std::atomic<bool> got{false};
    std::string data;
    Port.OnRxChar = [&](TObject* sender, int count) {
      EXPECT_EQ(sender, &Port);
      onMain = IsMainThread();
      data += Port.Retrieve(count);
      if (data == "ping") got = true;
    };
    Port.SetDontSynchronize(dontSynchronize);
    Port.Open();
    Far.Write("pi");
    Far.Write("ng");
    if (dontSynchronize) {
      // Nobody services the main thread's queue here: the delivery cannot depend on it.
      TEvent never;
      for (auto end = std::chrono::steady_clock::now() + kDeadline; !got && std::chrono::steady_clock::now() < end;)
        Event_WaitFor(&never, 5);
    } else {
      EXPECT_TRUE(PumpUntil([&] { return got.load(); }));
    }
    EXPECT_TRUE(got);
    EXPECT_EQ(onMain, !dontSynchronize);
    Port.Close();
  }
}

TEST_F(EventThreadTest, OneTxEmptyPerDrainedWriteAndNoneWithout) {
  int txEmpty = 0;
  int rx = 0;
  Port.OnTxEmpty = [&](TObject*) { ++txEmpty; };
  Port.OnRxChar = [&](TObject*, int n) { rx += static_cast<int>(Port.Retrieve(n).size()); };
  Port.Open();

  // Traffic the other way raises no OnTxEmpty.
  Far.Write("x");
  ASSERT_TRUE(PumpUntil([&] { return rx == 1; }));
  EXPECT_EQ(txEmpty, 0);

  for (int round = 1; round <= 3; ++round) {
    Port.Send(std::string(100, 'a'));
    ASSERT_TRUE(PumpUntil([&] { return txEmpty == round; }));
    // Events are delivered in order: once a byte sent afterwards by the far end has arrived,
    // a second OnTxEmpty for the same write would have shown up.
    Far.Write("y");
    ASSERT_TRUE(PumpUntil([&] { return rx == round + 1; }));
    EXPECT_EQ(txEmpty, round);
  }
}

TEST_F(EventThreadTest, UnreadInputIsAnnouncedAgain) {
  int calls = 0;
  std::string data;
  // The first notification leaves the bytes where they are; a later one must bring them again.
  Port.OnRxChar = [&](TObject*, int n) {
    if (++calls > 1) data += Port.Retrieve(n);
  };
  Port.Open();
  Far.Write("late");
  ASSERT_TRUE(PumpUntil([&] { return data == "late"; }));
  EXPECT_GE(calls, 2);
}

TEST_F(EventThreadTest, CloseWhileADeliveryIsQueuedForTheMainThread) {
  // The event thread may be blocked handing bytes to the main thread when the main thread
  // closes: the close serves the queued delivery (or the thread drops it) and never hangs.
  int delivered = 0;
  Port.OnRxChar = [&](TObject*, int n) {
    Port.Retrieve(n);
    ++delivered;
  };
  for (int round = 0; round < 20; ++round) {
    Port.Open();
    Far.Write("z");
    ASSERT_TRUE(PumpUntil([&] { return Port.InQueCount() > 0 || delivered > round; }));
    Port.Close();
    delivered = std::max(delivered, round + 1);
  }

  // Deterministic form: the event thread waits in a main-thread call when Close begins.
  TEvent inHandler;
  Port.SetDontSynchronize(true);
  Port.OnRxChar = [&](TObject*, int n) {
    Port.Retrieve(n);
    inHandler.SetEvent();
    TThread::Synchronize([] {});
  };
  Port.Open();
  Far.Write("q");
  ASSERT_EQ(Event_WaitFor(&inHandler, kDeadlineMs), wrSignaled);
  Port.Close();
  EXPECT_FALSE(Port.GetActive());
}

TEST_F(EventThreadTest, CloseFromInsideANotification) {
  for (bool dontSynchronize : {false, true}) {
    SCOPED_TRACE(dontSynchronize ? "on the event thread" : "on the main thread");
    TEvent closed;
    Port.SetDontSynchronize(dontSynchronize);
    Port.OnRxChar = [&](TObject*, int) {
      Port.Close();
      closed.SetEvent();
    };
    Port.Open();
    Far.Write("bye");
    ASSERT_TRUE(PumpUntil([&] { return closed.IsSet(); }));
    EXPECT_FALSE(Port.GetActive());
    EXPECT_TRUE(fs::is_empty(LockDir.Path()));
  }
  // The port opens again as usual afterwards.
  bool got = false;
  Port.SetDontSynchronize(false);
  Port.OnRxChar = [&](TObject*, int n) { got = Port.Retrieve(n) == "again"; };
  Port.Open();
  Far.Write("again");
  EXPECT_TRUE(PumpUntil([&] { return got; }));
}

TEST(CommHangUp, AVanishedFarEndIsOneLineError) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[128];
  ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
  ::close(slave);
  test::TScratchDir dir("smskit-hup");
  {
    TComm port;
    port.SetDeviceName(name);
    port.SetLockDirectory(dir.String());
    port.SetDontSynchronize(true);
    std::atomic<int> errors{0};
    TEvent failed;
    port.OnError = [&](TObject*, int) {
      ++errors;
      failed.SetEvent();
    };
    port.Open();
    ::close(master);  // the device goes away under the open port
    ASSERT_EQ(Event_WaitFor(&failed, kDeadlineMs), wrSignaled);
    char buf[8];
    EXPECT_THROW(port.Read(buf, sizeof buf), EComError);
    port.Close();
    EXPECT_EQ(errors, 1);  // reported once, not again and again while the line stays dead
  }
}

// Write against a far end that does not read: the queue fills, and a write waits for room.
TEST(CommWrite, OneAttemptWithoutTimeoutAndWaitsForRoomWithIt) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ::close(slave);
  char name[128];
  ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
  test::TScratchDir dir("smskit-wr");
  {
    TComm port;
    port.SetDeviceName(name);
    port.SetLockDirectory(dir.String());
    port.Open();
    const std::string big(1 << 20, 'w');

    port.SetWriteTimeout(0);
    int first = port.Write(big.data(), static_cast<int>(big.size()));
    EXPECT_GT(first, 0);
    EXPECT_LT(first, static_cast<int>(big.size()));  // one attempt: as much as fitted
    // The kernel moves bytes on towards the far end behind our back, so the queue is full only
    // once that has stopped too; then a write without time-out fails at once.
    std::size_t more = 0;
    bool refused = false;
    while (!refused && more < big.size()) {
      try {
        more += static_cast<std::size_t>(port.Write(big.data(), 4096));
      } catch (const EComError& e) {
        EXPECT_NE(std::string(e.what()).find("in function: FileWrite"), std::string::npos) << e.what();
        refused = true;
      }
    }
    EXPECT_TRUE(refused);

    // Now the far end drains the line while the port waits for room.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
      char buf[4096];
      while (!stop) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
          [[maybe_unused]] ssize_t n = ::read(master, buf, sizeof buf);
        }
      }
    });
    port.SetWriteTimeout(static_cast<int>(kDeadlineMs));
    const std::string chunk(256 * 1024, 'v');
    EXPECT_EQ(port.Write(chunk.data(), static_cast<int>(chunk.size())), static_cast<int>(chunk.size()));
    port.Close();
    stop = true;
    reader.join();
  }
  ::close(master);
}

}  // namespace
}  // namespace smskit
