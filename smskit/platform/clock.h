// Time: the tick counter, waits on an event, and the clock that every prescribed pause goes
// through.
//
// The protocols ask for fixed pauses (after an AT attempt, between the steps of a dialer, after a
// gateway request). They are taken with Pause / PauseUntil, which ask the current clock. The
// system clock waits for real; a test installs a clock of its own (testing/test_clock.h) to see
// that a pause is taken without waiting it out. Waits for an answer, which end when the answer
// comes, stay on Event_WaitFor and are not the clock's business.
#pragma once

#include <cstdint>

#include "smskit/platform/threads.h"

namespace smskit {

// Milliseconds since an arbitrary start; wraps around after 2^32 ms (about 49.7 days).
std::uint32_t GetTickCount();

// Milliseconds from reading `start` to reading `now`, taken modulo 2^32 so that a wrap of the
// counter between the two readings does not make the interval look huge (or negative).
constexpr std::uint32_t TickDiff(std::uint32_t start, std::uint32_t now) { return now - start; }

// Waits until `event` is set or `timeout` milliseconds pass (0: only looks; INFINITE: no limit).
// The event is never reset by the wait: after wrSignaled it is still set.
TWaitResult Event_WaitFor(TEvent* event, unsigned timeout);

// Where pauses are taken. Implementations are called from any thread.
class TClock {
 public:
  virtual ~TClock() = default;
  // Milliseconds on this clock's own scale, as GetTickCount counts them.
  virtual std::uint32_t Ticks() = 0;
  // Lets `milliseconds` pass.
  virtual void Pause(unsigned milliseconds) = 0;
  // Lets `milliseconds` pass, or less when `event` is set before; wrSignaled when it was.
  virtual TWaitResult Wait(TEvent* event, unsigned milliseconds) = 0;
};

// The clock of the machine: GetTickCount, Sleep and Event_WaitFor.
TClock& SystemClock();
// The clock pauses are taken on: the system clock unless another one is installed.
TClock& CurrentClock();
// Makes `clock` current (nullptr: the system clock again) and returns the one it replaces. The
// clock must outlive its use; install it before the threads that pause start.
TClock* InstallClock(TClock* clock);

// A pause on the current clock.
inline void Pause(unsigned milliseconds) { CurrentClock().Pause(milliseconds); }
// A pause on the current clock that ends early when `event` is set; wrSignaled when it was.
inline TWaitResult PauseUntil(TEvent* event, unsigned milliseconds) {
  return CurrentClock().Wait(event, milliseconds);
}

}  // namespace smskit
