#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace brenwick {
namespace {

// Contract: milliseconds that never go back and follow real time.
TEST(Clock, CountsMillisecondsForward) {
  const int64_t start = ClockMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const int64_t elapsed = ClockMilliseconds() - start;
  EXPECT_GE(elapsed, 25);  // timer granularity on Windows is up to 16 ms
  EXPECT_LT(elapsed, 60000);
}

}  // namespace
}  // namespace brenwick
