/*
 * Checks the terminal helpers in two steps. The rate table, the refusals, the modem-line events
 * and the drain wait are computed from plain values, without a device. The fixture then passes
 * BuildTermios results through a real pseudo-terminal and compares what the kernel reports back,
 * and uses the same pair for byte transfer, queue counts and waits. Apply comes first in those
 * tests, because a new terminal still edits lines and translates characters.
 */
#include "smskit/commconnect/comm_unix.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "smskit/connect/errors.h"

namespace smskit {
namespace {

TEST(Baudrates, MapBothWaysInEnumerationOrder) {
  // Must stay in the order of TBaudrate, since the index is compared with the enumeration value.
  const int rates[] = {110,   300,   600,   1200,  2400,   4800,  9600,  14400,
                       19200, 38400, 56000, 57600, 115200, 128000, 256000};
  for (int i = 0; i <= br256000; ++i) {
    TBaudrate b = br110;
    ASSERT_TRUE(Int2BaudRate(rates[i], b)) << rates[i];
    EXPECT_EQ(b, static_cast<TBaudrate>(i));
    EXPECT_EQ(BaudRate2Int(b), rates[i]);
  }
  TBaudrate unchanged = br57600;
  // 230400 is the speed br256000 really runs at, but it is not a rate of the table, so the lookup
  // fails and the variable keeps its value.
  EXPECT_FALSE(Int2BaudRate(230400, unchanged));
  EXPECT_FALSE(Int2BaudRate(0, unchanged));
  EXPECT_EQ(unchanged, br57600);
  EXPECT_EQ(BaudrateSpeed(br256000), static_cast<speed_t>(B230400));
}

TEST(BuildTermios, RefusalsLeaveTheAttributesAlone) {
  const struct {
    const char* name;
    TLineSettings settings;
    const char* text;
  } cases[] = {
      {"da4", {.Databits = da4}, "Databits settings not supported"},
      {"sb15", {.Stopbits = sb15}, "Stopbits settings not supported"},
      {"paMark", {.Parity = paMark}, "Parity settings not supported"},
      {"paSpace", {.Parity = paSpace}, "Parity settings not supported"},
      {"fcDTR", {.FlowControl = fcDTR}, "Flow control settings not supported"},
      {"br14400", {.Baudrate = br14400}, "Baudrate settings not supported"},
      {"br56000", {.Baudrate = br56000}, "Baudrate settings not supported"},
      {"br128000", {.Baudrate = br128000}, "Baudrate settings not supported"},
      // The first refused setting in the order size, stop bits, parity, flow, speed is reported.
      {"order", {.Baudrate = br14400, .Parity = paMark, .Stopbits = sb15}, "Stopbits settings not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    termios attrs;
    // A fill pattern makes a write to any field visible. It need not be a valid set of attributes,
    // because BuildTermios checks the settings before it reads them.
    std::memset(&attrs, 0x5a, sizeof attrs);
    termios before = attrs;
    try {
      BuildTermios(c.settings, attrs);
      ADD_FAILURE() << "accepted";
    } catch (const EComError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    EXPECT_EQ(std::memcmp(&attrs, &before, sizeof attrs), 0);
  }
}

// The two readings are compared by exclusive or, so a line that drops counts like one that rises:
// ring going off still gives 0x0100. Several changes add up, as in 0x0118 = 0x0100 + 0x0010 +
// 0x0008.
TEST(ModemLines, ChangesOfMonitoredLinesOnly) {
  const TCommEventTypes all{evCts, evDsr, evRing};
  const struct {
    TCommEventTypes monitored;
    int before, after;
    std::uint32_t bits;
  } cases[] = {
      {all, 0, TIOCM_CTS, 0x0008},
      {all, TIOCM_CTS | TIOCM_DSR, TIOCM_CTS, 0x0010},
      {all, 0, TIOCM_RNG | TIOCM_CTS | TIOCM_DSR, 0x0118},
      {all, TIOCM_CAR, 0, 0},                      // carrier detect is not watched
      {all, TIOCM_CTS, TIOCM_CTS, 0},              // no change, no event
      {{evDsr}, 0, TIOCM_CTS | TIOCM_RNG, 0},      // not monitored
      {{evRing, evRxChar}, TIOCM_RNG, 0, 0x0100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ModemLineEvents(c.monitored, c.before, c.after), c.bits) << c.before << " -> " << c.after;
}

TEST(DrainWait, AboutTheLineTimeWithinBounds) {
  EXPECT_EQ(DrainWaitMs(0, 9600), 1);
  EXPECT_EQ(DrainWaitMs(96, 9600), 111);      // 96 * 11 bits at 9600 bit/s, plus 1
  // 4096 * 11 * 1000 / 115200 is 391 in whole numbers, plus 1.
  EXPECT_EQ(DrainWaitMs(4096, 115200), 392);
  EXPECT_EQ(DrainWaitMs(100000, 300), 1000);  // never longer than a second
  EXPECT_EQ(DrainWaitMs(96, 0), 111);         // unknown speed: 9600
}

// Settings applied to a real pseudo-terminal and read back from it.
class TermiosOnPty : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }
  // Starts from the attributes the terminal has now, so within a test each call builds on the one
  // before. The result is read back because tcsetattr reports success even if it could carry out
  // only some of the changes.
  termios Apply(const TLineSettings& s) {
    termios t{};
    EXPECT_EQ(::tcgetattr(slave_, &t), 0);
    BuildTermios(s, t);
    EXPECT_EQ(::tcsetattr(slave_, TCSANOW, &t), 0);
    termios back{};
    EXPECT_EQ(::tcgetattr(slave_, &back), 0);
    return back;
  }
  // They stay -1 if openpty fails. TearDown runs even then, and closing -1 merely returns an
  // error.
  int master_ = -1, slave_ = -1;
};

TEST_F(TermiosOnPty, SettingsReadBack) {
  termios t = Apply({});
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(::cfgetispeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_cflag & (CREAD | HUPCL | CLOCAL), static_cast<tcflag_t>(CREAD | HUPCL | CLOCAL));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // MarkParityErrors is on by default, yet PARMRK is absent: without parity there is nothing to
  // mark, and marking would double 0xFF bytes.
  EXPECT_EQ(t.c_iflag & (IGNBRK | IGNPAR | INPCK | PARMRK), static_cast<tcflag_t>(IGNBRK | IGNPAR));
  EXPECT_EQ(t.c_cc[VSTART], 17);
  EXPECT_EQ(t.c_cc[VSTOP], 19);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);

  // Differs from the defaults in every field but MarkParityErrors. The four control characters are
  // all different, so a mix-up between them would show.
  const TLineSettings odd7{.Baudrate = br256000, .Parity = paOdd, .Stopbits = sb20, .Databits = da7,
                           .FlowControl = fcCTS, .XonChar = 1, .XoffChar = 2, .EofChar = 4, .EvtChar = 5};
  // A pseudo-terminal always reports 8 data bits without parity, so those two are checked on the
  // attributes as built.
  termios built{};
  ::tcgetattr(slave_, &built);
  BuildTermios(odd7, built);
  EXPECT_EQ(built.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_EQ(built.c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB | PARODD));
  // The attributes still carry PARODD from the odd setting, so this also proves that even parity
  // clears it.
  BuildTermios({.Parity = paEven}, built);
  EXPECT_EQ(built.c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB));

  t = Apply(odd7);
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B230400));
  EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), static_cast<tcflag_t>(CSTOPB | CRTSCTS));
  // With parity on and marking wanted, PARMRK replaces IGNPAR.
  EXPECT_EQ(t.c_iflag & (INPCK | PARMRK | IGNPAR), static_cast<tcflag_t>(INPCK | PARMRK));
  EXPECT_EQ(t.c_cc[VSTART], 1);
  EXPECT_EQ(t.c_cc[VSTOP], 2);
  EXPECT_EQ(t.c_cc[VEOF], 4);
  EXPECT_EQ(t.c_cc[VINTR], 5);

  // fcDefault keeps the hardware flow control the device had; fcNone clears it.
  t = Apply({.Parity = paEven, .FlowControl = fcDefault, .MarkParityErrors = false});
  // CRTSCTS is left from the fcCTS step before, while CSTOPB goes because the stop bits are back
  // at sb10.
  EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), static_cast<tcflag_t>(CRTSCTS));
  // Parity is still checked, but with marking off the bad characters are dropped by IGNPAR.
  EXPECT_EQ(t.c_iflag & (INPCK | PARMRK | IGNPAR), static_cast<tcflag_t>(INPCK | IGNPAR));
  t = Apply({.FlowControl = fcSoftware});
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), static_cast<tcflag_t>(IXON | IXOFF | IXANY));
  // The step before turned all three software flow flags on, so their absence is the work of
  // fcNone.
  t = Apply({.FlowControl = fcNone});
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
}

TEST_F(TermiosOnPty, EveryByteValuePassesUnchanged) {
  // Without raw mode the terminal would act on some of these values, such as carriage return or
  // the interrupt character, instead of passing them on.
  Apply({});
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  ASSERT_EQ(::write(master_, all.data(), all.size()), static_cast<ssize_t>(all.size()));
  std::string got;
  char buf[512];
  // One read may return only part of the 256 bytes, so the pieces are collected until all are
  // there.
  while (got.size() < all.size()) {
    ssize_t n = ::read(slave_, buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, all);
}

TEST_F(TermiosOnPty, QueueCountsAndWaits) {
  Apply({});
  EXPECT_EQ(DeviceInQueCount(slave_), 0);
  // A time-out of 0 looks once and returns without blocking.
  EXPECT_FALSE(WaitReadable(slave_, 0));
  ASSERT_EQ(::write(master_, "abc", 3), 3);
  EXPECT_TRUE(WaitReadable(slave_, 10000));
  // Counted only after the wait has seen input. The bytes count without a newline because line
  // editing is off.
  EXPECT_EQ(DeviceInQueCount(slave_), 3);
  EXPECT_TRUE(WaitWritable(slave_, 10000));
  // An invalid descriptor gives -1, which callers can tell from 0, an empty queue.
  EXPECT_EQ(DeviceInQueCount(-1), -1);
  EXPECT_EQ(DeviceOutQueCount(-1), -1);
}

}  // namespace
}  // namespace smskit
