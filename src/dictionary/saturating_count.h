// Adding to a dictionary's counts. They are 32-bit, and a file may already
// hold one at a bound (loading saturates rather than wraps): training adds
// the same way, so a sum past a bound stays at that bound.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace brenwick {

inline int32_t AddSaturating(int32_t count, int32_t added) {
  const int64_t sum = int64_t{count} + added;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace brenwick
