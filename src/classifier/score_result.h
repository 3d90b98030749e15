// The record of one scoring: set up by the score command, written by the
// scoring tokenizer and the classifier, formatted into the result text.
#pragma once

#include <cstdint>

namespace brenwick {

struct ScoreResult {
  double spamProduct = 0;
  double hamProduct = 0;
  double score = 0.4;
  double lastSpamFrequency = 0;
  double lastHamFrequency = 0;
  int32_t wordCount = 0;
  int32_t wordsFound = 0;
};

}  // namespace brenwick
