// A clock for tests: it records every pause and every wait time-out taken on it and returns at
// once, so a test checks that a pause is taken without waiting it out.
#pragma once

#include <cstdint>
#include <mutex>
#include <numeric>
#include <vector>

#include "smskit/platform/clock.h"

namespace smskit::test {

// Current while it lives (the clock it replaced comes back when it goes). Its ticks advance by
// what was paused and waited on it, never on their own. A wait ends at once: wrSignaled when the
// event is already set, else wrTimeout.
class TRecordingClock final : public TClock {
 public:
  TRecordingClock() : previous_(InstallClock(this)) {}
  ~TRecordingClock() override { InstallClock(previous_); }
  TRecordingClock(const TRecordingClock&) = delete;
  TRecordingClock& operator=(const TRecordingClock&) = delete;

  std::uint32_t Ticks() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return ticks_;
  }
  void Pause(unsigned milliseconds) override {
    std::lock_guard<std::mutex> lock(mutex_);
    pauses_.push_back(milliseconds);
    ticks_ += milliseconds;
  }
  TWaitResult Wait(TEvent* event, unsigned milliseconds) override {
    const bool set = event->IsSet();
    std::lock_guard<std::mutex> lock(mutex_);
    waits_.push_back(milliseconds);
    if (!set) ticks_ += milliseconds;
    return set ? wrSignaled : wrTimeout;
  }

  // The pauses taken, in order (milliseconds).
  std::vector<unsigned> Pauses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pauses_;
  }
  // The time-outs of the waits taken, in order (milliseconds).
  std::vector<unsigned> Waits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waits_;
  }
  // Pauses and wait time-outs together, in milliseconds.
  std::uint64_t Total() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::accumulate(pauses_.begin(), pauses_.end(), std::uint64_t{0}) +
           std::accumulate(waits_.begin(), waits_.end(), std::uint64_t{0});
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    pauses_.clear();
    waits_.clear();
  }

 private:
  TClock* previous_;
  mutable std::mutex mutex_;
  std::uint32_t ticks_ = 0;
  std::vector<unsigned> pauses_;
  std::vector<unsigned> waits_;
};

}  // namespace smskit::test
