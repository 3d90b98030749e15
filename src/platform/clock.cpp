/*
 * Reads the steady clock in whole milliseconds; duration_cast drops the fraction, so 1.9 ms counts
 * as 1.
 */
#include "platform/clock.h"

#include <chrono>

namespace brenwick {

int64_t ClockMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

}  // namespace brenwick
