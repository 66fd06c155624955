#include "sim/pty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "testing/test_line.h"

namespace smskit {
namespace {

// Collects what the reader thread delivers, so a test can wait for it.
struct TReceived {
  std::mutex Lock;
  std::condition_variable Changed;
  std::string Data;

  void Add(std::string_view chunk) {
    std::lock_guard<std::mutex> guard(Lock);
    Data.append(chunk);
    Changed.notify_all();
  }
  bool WaitFor(const std::string& expected) {
    std::unique_lock<std::mutex> guard(Lock);
    return Changed.wait_for(guard, test::TTestLine::kDeadline,
                            [&] { return Data.find(expected) != std::string::npos; });
  }
};

TEST(PseudoTerminal, CarriesBytesBothWaysUntouchedByTheLineDiscipline) {
  TReceived received;
  TPseudoTerminal pty;
  ASSERT_EQ(pty.GetDevicePath().rfind("/dev/", 0), 0u) << pty.GetDevicePath();
  pty.Start([&](std::string_view chunk) { received.Add(chunk); });
  test::TTestLine line(pty.GetDevicePath());

  // CR, LF, Ctrl-Z, ESC, DEL, NUL and 8-bit bytes pass as they are: raw on both sides.
  const std::string toSim("AT\r\n\x1a\x1b\x7f\0\xff", 9);
  line.Send(toSim);
  ASSERT_TRUE(received.WaitFor(toSim));
  EXPECT_EQ(received.Data, toSim);

  const std::string toClient("\r\nOK\r\n\x1a\0\xfe", 9);
  pty.Write(toClient);
  EXPECT_EQ(line.ReadUntil(std::string("\xfe", 1)), toClient);
}

TEST(PseudoTerminal, ServesAClientThatClosesAndReopensTheDevice) {
  TReceived received;
  TPseudoTerminal pty;
  pty.Start([&](std::string_view chunk) { received.Add(chunk); });
  {
    test::TTestLine first(pty.GetDevicePath());
    first.Send("one");
    ASSERT_TRUE(received.WaitFor("one"));
  }
  // No client has the device open now; the line must not hang up.
  test::TTestLine second(pty.GetDevicePath());
  second.Send("two");
  ASSERT_TRUE(received.WaitFor("two"));
  pty.Write("back");
  EXPECT_EQ(second.ReadUntil("back"), "back");
}

TEST(PseudoTerminal, RunsScheduledTasksInDueOrderOnTheReaderThread) {
  TPseudoTerminal pty;
  pty.Start([](std::string_view) {});
  test::TTestLine line(pty.GetDevicePath());
  std::atomic<bool> onReader{false};
  pty.Schedule(std::chrono::milliseconds(30), [&] { pty.Write("late"); });
  pty.Schedule(std::chrono::milliseconds(0), [&] {
    onReader = pty.IsReaderThread();
    pty.Write("first,");
  });
  pty.Schedule(std::chrono::milliseconds(0), [&] { pty.Write("second,"); });
  EXPECT_EQ(line.ReadUntil("late"), "first,second,late");
  EXPECT_TRUE(onReader);
}

TEST(PseudoTerminal, StopsCleanlyWhileIdleAndWithWorkPending) {
  {
    TPseudoTerminal idle;
    idle.Start([](std::string_view) {});
  }  // destructor stops a thread blocked in poll
  TPseudoTerminal busy;
  busy.Start([](std::string_view) {});
  busy.Schedule(std::chrono::hours(1), [] {});
  busy.Write(std::string(64 * 1024, 'x'));  // more than the client (none) ever reads
  busy.Stop();
  busy.Stop();
  SUCCEED();
}

}  // namespace
}  // namespace smskit
