#include "smskit/platform/clock.h"

#include <time.h>

#include <atomic>

namespace smskit {

std::uint32_t GetTickCount() {
  // The monotonic clock counts elapsed time independent of the process and of clock changes,
  // with a finer resolution than the scheduler tick.
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

TWaitResult Event_WaitFor(TEvent* event, unsigned timeout) {
  // The event's own wait blocks on a condition variable and never resets the event.
  return event->WaitFor(timeout);
}

namespace {

class TSystemClock final : public TClock {
 public:
  std::uint32_t Ticks() override { return GetTickCount(); }
  void Pause(unsigned milliseconds) override {
    if (milliseconds > 0) Sleep(milliseconds);
  }
  TWaitResult Wait(TEvent* event, unsigned milliseconds) override { return Event_WaitFor(event, milliseconds); }
};

std::atomic<TClock*> installed_{nullptr};

}  // namespace

TClock& SystemClock() {
  static TSystemClock clock;
  return clock;
}

TClock& CurrentClock() {
  TClock* clock = installed_.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : SystemClock();
}

TClock* InstallClock(TClock* clock) {
  TClock* previous = installed_.exchange(clock, std::memory_order_acq_rel);
  return previous != nullptr ? previous : &SystemClock();
}

}  // namespace smskit
