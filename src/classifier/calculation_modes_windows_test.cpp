// On Windows the mail server's filter reads the calculation mode: 3 stays
// weighted, as every mode but 0 and 1 is there.
#include <gtest/gtest.h>

#include "classifier/calculation_modes.h"

namespace brenwick {
namespace {

TEST(CalculationModes, ThreeIsWeightedAndTheGridHasThreeModes) {
  EXPECT_EQ(MethodOfMode(3), CombinationMethod::Weighted);
  EXPECT_EQ(HighestCalculationMode(), 2);
  EXPECT_EQ(DistinctCalculationModes(), (std::vector<int32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace brenwick
