#include "smskit/commconnect/comm_event_thread.h"

#include <gtest/gtest.h>

namespace smskit {
namespace {

TEST(Ticks, DifferenceSurvivesAWrapOfTheCounter) {
  const struct {
    std::uint32_t start, now, elapsed;
  } cases[] = {{100, 350, 250}, {0xFFFFFF00u, 0x00000010u, 0x110}, {0xFFFFFFFFu, 0, 1}, {7, 7, 0}};
  for (const auto& c : cases) EXPECT_EQ(TickDiff(c.start, c.now), c.elapsed) << c.start << " -> " << c.now;
}

}  // namespace
}  // namespace smskit
