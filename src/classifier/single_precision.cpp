#include "classifier/single_precision.h"

#include <cmath>
#include <limits>

namespace brenwick {

double RoundToSingle(double value) {
  // The largest float plus half its unit in the last place: from here on the
  // nearest float is infinity (the tie goes to infinity, whose "mantissa" is even).
  constexpr double OverflowThreshold = 0x1.ffffffp127;
  if (std::isnan(value)) return value;
  if (std::fabs(value) >= OverflowThreshold) {
    return std::copysign(std::numeric_limits<double>::infinity(), value);
  }
  return static_cast<double>(static_cast<float>(value));
}

}  // namespace brenwick
