// For the filters' tests: the score of a message whose spam percentage is
// percentageText, as -s would print it.
#pragma once

#include <cstdlib>

#include "operations/message_score.h"

namespace brenwick {

inline MessageScore ScoreOf(const char* percentageText) {
  MessageScore score;
  score.combined = true;
  score.percentageText = percentageText;
  score.percentage = std::strtod(percentageText, nullptr);
  return score;
}

}  // namespace brenwick
