#include "smskit/commconnect/comm_event_thread.h"

#include <time.h>

namespace smskit {

std::uint32_t GetTickCount() {
  // The monotonic clock counts elapsed time independent of the process and of clock changes,
  // with a finer resolution than the scheduler tick.
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

}  // namespace smskit
