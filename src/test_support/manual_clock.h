// Test support: a clock that moves only when the test says so, so that the
// "Time Taken" figures of a run are known in advance.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace brenwick::testing_support {

class ManualClock : public Clock {
 public:
  int64_t Milliseconds() override {
    const int64_t now = now_;
    now_ += tick_;
    return now;
  }
  // Moves the clock on by milliseconds.
  void Advance(int64_t milliseconds) { now_ += milliseconds; }
  // Makes every reading move the clock on by milliseconds afterwards.
  void TickEachReading(int64_t milliseconds) { tick_ = milliseconds; }

 private:
  int64_t now_ = 0;
  int64_t tick_ = 0;
};

}  // namespace brenwick::testing_support
