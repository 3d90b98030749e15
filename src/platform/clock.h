// The process clock behind every "Time Taken" figure: a monotonic count of
// milliseconds with an arbitrary origin; only differences mean anything.
#pragma once

#include <cstdint>

namespace brenwick {

int64_t ClockMilliseconds();

}  // namespace brenwick
