/*
 * Checks RoundToSingle at ordinary values, on both sides of the overflow threshold, and at NaN.
 */
#include "classifier/single_precision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brenwick {
namespace {

TEST(RoundToSingle, RoundsToNearestFloatAndNeverOverflowsUndefined) {
  EXPECT_EQ(RoundToSingle(0.9705882352941176 * 100), 97.05882263183594);
  EXPECT_EQ(RoundToSingle(1.0), 1.0);
  const double max = std::numeric_limits<float>::max();
  EXPECT_EQ(RoundToSingle(max), max);
  // The last double below the threshold still rounds down to the largest float; the threshold
  // itself, a tie, becomes infinity.
  EXPECT_EQ(RoundToSingle(0x1.fffffefffffffp127), max);
  EXPECT_TRUE(std::isinf(RoundToSingle(0x1.ffffffp127)));
  EXPECT_EQ(RoundToSingle(-1e300), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(RoundToSingle(std::nan(""))));
}

}  // namespace
}  // namespace brenwick
