#include "smskit/platform/clock.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/test_clock.h"

namespace smskit {
namespace {

constexpr unsigned kDeadlineMs = 10000;

TEST(Ticks, DifferenceSurvivesAWrapOfTheCounter) {
  const struct {
    std::uint32_t start, now, elapsed;
  } cases[] = {{100, 350, 250}, {0xFFFFFF00u, 0x00000010u, 0x110}, {0xFFFFFFFFu, 0, 1}, {7, 7, 0}};
  for (const auto& c : cases) EXPECT_EQ(TickDiff(c.start, c.now), c.elapsed) << c.start << " -> " << c.now;
}

TEST(EventWaitFor, TimesOutOrSeesTheSignalWithoutConsumingIt) {
  TEvent event;
  EXPECT_EQ(Event_WaitFor(&event, 0), wrTimeout);
  EXPECT_EQ(Event_WaitFor(&event, 20), wrTimeout);
  std::thread setter([&] { event.SetEvent(); });
  EXPECT_EQ(Event_WaitFor(&event, kDeadlineMs), wrSignaled);
  setter.join();
  EXPECT_EQ(Event_WaitFor(&event, 20), wrSignaled);
  EXPECT_EQ(Event_WaitFor(&event, INFINITE), wrSignaled);
  EXPECT_TRUE(event.IsSet());
}

TEST(Clock, PausesGoToTheInstalledClockUntilItGoes) {
  EXPECT_EQ(&CurrentClock(), &SystemClock());
  {
    test::TRecordingClock clock;
    EXPECT_EQ(&CurrentClock(), &clock);
    TEvent event;
    // An hour each: the recording clock returns at once and only counts.
    Pause(3600000);
    EXPECT_EQ(PauseUntil(&event, 3600000), wrTimeout);
    event.SetEvent();
    EXPECT_EQ(PauseUntil(&event, 5), wrSignaled);
    EXPECT_EQ(clock.Pauses(), std::vector<unsigned>{3600000});
    EXPECT_EQ(clock.Waits(), (std::vector<unsigned>{3600000, 5}));
    // A wait cut short by its event takes no time on the clock.
    EXPECT_EQ(clock.Ticks(), 7200000u);
  }
  EXPECT_EQ(&CurrentClock(), &SystemClock());
}

TEST(Clock, SystemClockEndsAWaitWhenTheEventIsSet) {
  TEvent event;
  std::thread setter([&] { event.SetEvent(); });
  EXPECT_EQ(PauseUntil(&event, kDeadlineMs), wrSignaled);
  setter.join();
  const std::uint32_t before = SystemClock().Ticks();
  Pause(0);
  EXPECT_LE(TickDiff(before, SystemClock().Ticks()), kDeadlineMs);
}

}  // namespace
}  // namespace smskit
