// The process clock behind every "Time Taken" figure: a monotonic count of
// milliseconds with an arbitrary origin; only differences mean anything.
#pragma once

#include <cstdint>

namespace brenwick {

int64_t ClockMilliseconds();

// The clock as the commands read it: the process clock in the program, a
// clock that moves only when told in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t Milliseconds() = 0;
};

class SystemClock : public Clock {
 public:
  int64_t Milliseconds() override { return ClockMilliseconds(); }
};

}  // namespace brenwick
