// Off Windows no other filter reads the calculation mode: 3 is chi-square.
#include <gtest/gtest.h>

#include "classifier/calculation_modes.h"

namespace brenwick {
namespace {

TEST(CalculationModes, ThreeIsChiSquareAndTheGridHasFourModes) {
  EXPECT_EQ(MethodOfMode(3), CombinationMethod::ChiSquare);
  EXPECT_EQ(HighestCalculationMode(), 3);
  EXPECT_EQ(DistinctCalculationModes(), (std::vector<int32_t>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace brenwick
