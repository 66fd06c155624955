/*
 * Runs the serial port classes against a pseudo-terminal: the port opens the device end while the
 * test holds the master and plays the remote side. The fixture points a closed port at that device
 * and at a scratch lock directory; a test then changes settings, opens the port and checks bytes,
 * terminal attributes, lock files and error texts. What the port sends is collected by a callback
 * into a buffer guarded by a mutex, on which tests can wait.
 */
#include "smskit/commconnect/comm.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "sim/pty.h"
#include "smskit/connect/errors.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Upper bound for waits that are expected to succeed; a passing wait ends as soon as its condition
// holds.
constexpr auto kDeadline = 10s;

using test::PumpUntil;

// What the far end (the pty master) received, for waiting on it.
class TFarEnd {
 public:
  TFarEnd() {
    // Started in the body rather than an initializer because the callback uses Lock, Changed and
    // Received, which are constructed after Pty.
    Pty.Start([this](std::string_view chunk) {
      std::lock_guard<std::mutex> hold(Lock);
      Received.append(chunk);
      Changed.notify_all();
    });
  }
  // Searches all that has arrived so far, so text split over several chunks, or received before
  // the call, is found. Nothing is consumed; false means the deadline passed.
  bool WaitFor(const std::string& text) {
    std::unique_lock<std::mutex> hold(Lock);
    return Changed.wait_for(hold, kDeadline, [&] { return Received.find(text) != std::string::npos; });
  }
  std::string Take() {
    std::lock_guard<std::mutex> hold(Lock);
    std::string all;
    all.swap(Received);
    return all;
  }
  TPseudoTerminal Pty;

 private:
  std::mutex Lock;
  std::condition_variable Changed;
  std::string Received;
};

class CommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both must be set before Open, since an active port refuses them.
    Port.SetDeviceName(Far.Pty.GetDevicePath());
    Port.SetLockDirectory(LockDir.String());
  }
  void TearDown() override { Port.Close(); }
  // For /dev/pts/7 this is LCK..7 in the scratch directory.
  fs::path LockFile() const { return LockDir / ("LCK.." + fs::path(Far.Pty.GetDevicePath()).filename().string()); }
  std::string LockText() const { return test::ReadFile(LockFile()); }
  // Asks the terminal itself, through the port's handle, so it needs an open port and shows what
  // was really applied.
  speed_t DeviceSpeed() {
    termios t{};
    EXPECT_EQ(::tcgetattr(Port.GethCommDev(), &t), 0);
    return ::cfgetospeed(&t);
  }

  test::TScratchDir LockDir{"smskit-comm"};
  TFarEnd Far;
  // Declared last so that it is destroyed first, while the device and lock directory still exist.
  TComm Port;
};

TEST_F(CommTest, OpenLocksAppliesSettingsAndCloseReleases) {
  Port.SetBaudrate(br256000);
  Port.Open();
  ASSERT_TRUE(Port.GetActive());
  EXPECT_EQ(LockText(), LockFileText(::getpid()));
  // The rate table maps 256000 to the nearest line speed, 230400.
  EXPECT_EQ(DeviceSpeed(), static_cast<speed_t>(B230400));

  Port.SetBaudrate(br19200);  // re-applied at once
  EXPECT_EQ(DeviceSpeed(), static_cast<speed_t>(B19200));
  try {
    Port.SetBaudrate(br14400);
    FAIL() << "14400 accepted";
  } catch (const EComError& e) {
    EXPECT_STREQ(e.what(), "Baudrate settings not supported");
  }
  // The property keeps the refused value, but the terminal stays at 19200: BuildTermios raises
  // before it changes any attribute.
  EXPECT_EQ(Port.GetBaudrate(), br14400);
  EXPECT_EQ(DeviceSpeed(), static_cast<speed_t>(B19200));

  Port.Close();
  EXPECT_FALSE(fs::exists(LockFile()));
  EXPECT_EQ(Port.GethCommDev(), -1);
  EXPECT_EQ(Port.InQueCount(), -1);
  EXPECT_EQ(Port.OutQueCount(), -1);
}

TEST_F(CommTest, HandleOnItsOwnWorksOnAGivenDevice) {
  TCommHandle handle;
  try {
    handle.Open();
    FAIL() << "opened without a device";
  } catch (const EComError& e) {
    EXPECT_NE(std::string(e.what()).find("in function: CreateFile"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(handle.GetActive());

  const int fd = ::open(Far.Pty.GetDevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  // From here the handle owns fd; Close below must close it, which the failing fcntl at the end
  // proves.
  handle.SethCommDev(fd);
  handle.Open();
  EXPECT_EQ(handle.Send("given"), 5);
  EXPECT_TRUE(Far.WaitFor("given"));
  handle.Close();
  EXPECT_EQ(handle.GethCommDev(), -1);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed with the port
}

TEST_F(CommTest, SecondPortOnTheSameDeviceIsRefusedByTheLock) {
  Port.Open();
  TComm second;
  second.SetDeviceName(Far.Pty.GetDevicePath());
  second.SetLockDirectory(LockDir.String());
  try {
    second.Open();
    FAIL() << "second port opened";
  } catch (const EComError& e) {
    // This text, not the busy error, shows that the lock file is checked before the device is
    // opened.
    EXPECT_EQ(std::string(e.what()), "Device \"" + Far.Pty.GetDevicePath() + "\" is locked");
  }
  EXPECT_FALSE(second.GetActive());
  // ReleaseLock compares only the process id, which both ports share, so a failed Open that
  // released a lock it never took would delete the first port's file.
  EXPECT_EQ(LockText(), LockFileText(::getpid()));
  // The first one is untouched and keeps working.
  EXPECT_EQ(Port.Send("still mine"), 10);
  EXPECT_TRUE(Far.WaitFor("still mine"));
}

TEST_F(CommTest, DeviceHeldWithFlockByAnotherProgramIsBusy) {
  // A program that guards the port with flock instead of a lock file.
  int other = ::open(Far.Pty.GetDevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  // flock belongs to the open file description, so a second open conflicts even within one
  // process.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  try {
    Port.Open();
    ADD_FAILURE() << "opened a device held by another program";
  } catch (const EComError& e) {
    EXPECT_EQ(std::string(e.what()), "Error 16 Device or resource busy in function: CreateFile");
  }
  EXPECT_FALSE(Port.GetActive());
  // The lock file is taken before the device turns out to be busy, so the failed Open has to
  // remove it again.
  EXPECT_TRUE(fs::is_empty(LockDir.Path()));
  ::close(other);
  Port.Open();
  EXPECT_TRUE(Port.GetActive());
}

TEST_F(CommTest, OpenDeviceIsExclusiveUntilClosed) {
  if (::geteuid() == 0) GTEST_SKIP() << "a privileged process may open an exclusive terminal anyway";
  Port.Open();
  const int other = ::open(Far.Pty.GetDevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_EQ(other, -1);
  EXPECT_EQ(errno, EBUSY);
  Port.Close();
  // Exclusive mode ends with the port, although the far end keeps the terminal open.
  const int again = ::open(Far.Pty.GetDevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(again, 0);
  if (again >= 0) ::close(again);
}

// The cases fail at different stages: the missing device in open, da4 only when settings are
// applied to a device already opened. Both must undo every earlier step.
TEST_F(CommTest, FailedOpenLeavesNoLockAndAClosedPort) {
  const struct {
    const char* name;
    std::function<void(TComm&)> set;
    std::string message;
  } cases[] = {
      {"missing device", [](TComm& p) { p.SetDeviceName("/dev/smskit-no-such-device"); },
       "Error 2 No such file or directory in function: CreateFile"},
      {"refused setting", [](TComm& p) { p.SetDatabits(da4); }, "Databits settings not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TComm port;
    port.SetDeviceName(Far.Pty.GetDevicePath());
    port.SetLockDirectory(LockDir.String());
    c.set(port);
    try {
      port.Open();
      ADD_FAILURE() << "opened";
    } catch (const EComError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_FALSE(port.GetActive());
    EXPECT_EQ(port.GethCommDev(), -1);
    EXPECT_TRUE(fs::is_empty(LockDir.Path())) << "lock left behind";
  }
}

TEST_F(CommTest, SettingsThatNeedAClosedPortAreRefusedWhileOpen) {
  Port.Open();
  const std::function<void()> setters[] = {
      [&] { Port.SetDeviceName("/dev/ttyS1"); }, [&] { Port.SetMonitorEvents({evRxChar}); },
      [&] { Port.SetReadBufSize(1); },           [&] { Port.SetWriteBufSize(1); },
      [&] { Port.SethCommDev(0); },              [&] { Port.SetLockDirectory("/tmp"); },
  };
  for (const auto& set : setters) {
    try {
      set();
      ADD_FAILURE() << "accepted while open";
    } catch (const EConnectError& e) {
      EXPECT_STREQ(e.what(), "Connection is active");
    }
  }
  // The name is unchanged, so the setter refuses before it stores anything.
  EXPECT_EQ(Port.GetDeviceName(), Far.Pty.GetDevicePath());
}

TEST_F(CommTest, ReadsEveryByteValueAndKeepsAPartialRead) {
  // With a zero time-out, reading an empty line raises at once instead of waiting.
  Port.SetReadTimeout(0);
  Port.Open();
  char buf[512];
  try {
    Port.Read(buf, 1);
    FAIL() << "read from an empty line";
  } catch (const EComError& e) {
    EXPECT_NE(std::string(e.what()).find("in function: FileRead"), std::string::npos) << e.what();
  }

  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  Far.Pty.Write(all);
  Port.SetReadTimeout(static_cast<int>(std::chrono::milliseconds(kDeadline).count()));
  std::string got;
  while (got.size() < all.size()) got += Port.Retrieve(static_cast<int>(all.size() - got.size()));
  EXPECT_EQ(got, all);  // 0xFF is not doubled by parity marking, nothing is translated

  // Asking for more than arrives returns what came once the time is up.
  Far.Pty.Write("abc");
  Port.SetReadTimeout(50);
  // Waits until all three bytes are queued; otherwise the 50 ms could run out after only some had
  // arrived.
  ASSERT_TRUE(PumpUntil([&] { return Port.InQueCount() == 3; }));
  EXPECT_EQ(Port.Read(buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST_F(CommTest, ModemLinesOfADeviceWithoutThemFailQuietly) {
  std::vector<std::string> events;
  // One handler serves all five slots, since any call at all is a failure.
  for (auto* slot : {&Port.OnCts, &Port.OnDsr, &Port.OnRing, &Port.OnRlsd, &Port.OnBreak})
    *slot = [&](TObject*) { events.push_back("line"); };
  bool gotBytes = false;
  Port.OnRxChar = [&](TObject*, int n) { gotBytes = Port.Retrieve(n).find('!') != std::string::npos; };
  Port.Open();
  Port.SetEsc(1, true);  // a pseudo-terminal has no DTR: nothing happens
  Port.SetEsc(2, false);
  try {
    Port.GetModemState(TIOCM_CTS);
    FAIL() << "a pseudo-terminal reported modem lines";
  } catch (const EComError& e) {
    EXPECT_NE(std::string(e.what()).find("in function: ioctl TIOCMGET"), std::string::npos) << e.what();
  }
  Far.Pty.Write("!");
  // The byte's arrival proves that events are still being delivered, which gives the empty list
  // below its meaning.
  ASSERT_TRUE(PumpUntil([&] { return gotBytes; }));
  EXPECT_TRUE(events.empty());
}

TEST_F(CommTest, HandleCommEventRaisesInOrderAndOnlyForWaitingBytes) {
  std::vector<std::string> order;
  auto record = [&](const char* name) { return [&order, name](TObject*) { order.push_back(name); }; };
  Port.OnBreak = record("Break");
  Port.OnCts = record("Cts");
  Port.OnDsr = record("Dsr");
  Port.OnError = [&](TObject*, int) { order.push_back("Error"); };
  Port.OnRing = record("Ring");
  Port.OnRlsd = record("Rlsd");
  Port.OnRxFlag = record("RxFlag");
  Port.OnTxEmpty = record("TxEmpty");
  Port.OnRxChar = [&](TObject*, int) { order.push_back("RxChar"); };
  // The checks read the list right after HandleCommEvent returns, so the handlers must have run by
  // then.
  Port.SetDontSynchronize(true);
  Port.Open();

  Port.HandleCommEvent(kCommRxChar);  // nothing waits: no OnRxChar
  EXPECT_TRUE(order.empty());
  // Sets the nine lowest bits, one per event type, yet eight names are expected: RxChar is left
  // out because the input queue is empty.
  Port.HandleCommEvent(0x01FF);
  EXPECT_EQ(order, (std::vector<std::string>{"Break", "Cts", "Dsr", "Error", "Ring", "Rlsd", "RxFlag", "TxEmpty"}));
}

}  // namespace
}  // namespace smskit
