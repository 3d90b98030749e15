// The record of one scoring: the score operation counts the tokens the
// scoring tokenizer hands over, the classifier fills the products, the score,
// the frequencies and the words found, and the operation formats the record
// into its result text.
#pragma once

#include <cstdint>

namespace brenwick {

struct ScoreResult {
  // Running product of the selected token probabilities, and of their
  // complements; 0 until the classifier combines.
  double spamProduct = 0;
  double hamProduct = 0;
  // Combined spam probability, 0 to 1.
  double score = 0.4;
  // Spam count over spam messages, and ham count over ham messages, of the
  // last message token found with both counts positive.
  double lastSpamFrequency = 0;
  double lastHamFrequency = 0;
  // Tokens the scoring tokenizer handed to the list, whether it took them or not.
  int32_t wordCount = 0;
  // Sum of the occurrence counts of the message tokens found in the dictionary.
  int32_t wordsFound = 0;
};

}  // namespace brenwick
