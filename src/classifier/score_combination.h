// Turns the token list of one message into a spam probability: every token
// gets a probability from its counts in the dictionary, and a selection of
// those probabilities is combined by one of three methods.
#pragma once

#include <array>
#include <cstdint>

#include "message/parsed_message.h"

namespace brenwick {

struct ScoreResult;
struct TokenDictionary;

struct TokenProbability {
  double probability = 0;
  // How often the token occurred in the message.
  int32_t occurrences = 0;
};

struct ProbabilityList {
  std::array<TokenProbability, MessageTokenCapacity> entries{};
  int32_t count = 0;
};

// Probability of a token not in the dictionary, of one seen only in spam, of
// one never seen in spam; and the score of a message none of whose tokens is known.
inline constexpr double UnknownTokenProbability = 0.4;
inline constexpr double SpamOnlyProbability = 0.99;
inline constexpr double NoSpamProbability = 0.01;
inline constexpr double NeutralScore = 0.4;

// Builds the message's probability list, combines it by the calculation-mode
// setting (0 extremes, 1 most frequent, anything else weighted), prints the
// method line with the score (no line end before it) and returns 1. The caller
// has set score, both last frequencies and wordsFound; wordsFound is added to.
int CalculateSpamProbability(const TokenDictionary& dictionary, const ParsedMessage& message,
                             ScoreResult& result);

// The three methods: order the list in place where they need to, set both
// products and the score, return 1. Ordering is done as far as the method
// looks: the entries it takes from each end are those a stable ascending sort
// by its key would put there, in that order; the entries between stay in
// list order.
int CombineExtremes(ProbabilityList& list, ScoreResult& result);
int CombineFrequent(ProbabilityList& list, ScoreResult& result);
int CombineWeighted(ProbabilityList& list, ScoreResult& result);

// Three-way comparisons of the sort keys (probability; occurrences;
// occurrences times probability): 1 when the first is greater, 0 when equal,
// -1 otherwise, also when either key is not a number.
int CompareProbability(const TokenProbability& first, const TokenProbability& second);
int CompareOccurrences(const TokenProbability& first, const TokenProbability& second);
int CompareWeight(const TokenProbability& first, const TokenProbability& second);

}  // namespace brenwick
