// What cross-validation found for one candidate: the spam percentage of every
// held-out message, as `brenwick -s` prints it (six decimals; chi-square's
// with ChiSquarePercentageDecimals), spam and ham apart, each in the order in
// which `brenwick -c` reads its folder.
#pragma once

#include <vector>

namespace brenwick {

struct HeldOutScores {
  std::vector<double> spam;
  std::vector<double> ham;
  // The unit of the percentages as they are written: the step from the
  // highest ham to a threshold that flags none of it.
  double unit = 0.000001;
};

}  // namespace brenwick
