// Turns what is known of the tokens of one message into a spam probability:
// every token gets a probability from its counts, and a selection of those
// probabilities is combined by one of four methods. Pure arithmetic: the
// caller looks the tokens up and reports the result.
#pragma once

#include <array>
#include <cstdint>

#include "message/parsed_message.h"

namespace brenwick {

struct ScoreResult;

// One token of a message: how often it occurred in the message, and whether
// and how often the dictionary saw it in ham and in spam. Plain data without
// initializers: a message's array of them is filled only as far as it has
// tokens, once per message.
struct TokenEvidence {
  int32_t occurrences;
  bool found;
  int32_t hamCount;
  int32_t spamCount;
};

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

// The probability list of count tokens (at most MessageTokenCapacity), in
// order, with a dictionary of hamMessages and spamMessages. Adds the
// occurrences of every token found to the result's wordsFound, and sets both
// last frequencies from every found token with both counts positive (the last
// such token's stay).
void BuildProbabilityList(const TokenEvidence* tokens, int32_t count, int32_t hamMessages,
                          int32_t spamMessages, ProbabilityList& list, ScoreResult& result);

// For a found token with both counts positive, sets the result's last
// frequencies to its ham count over hamMessages and its spam count over
// spamMessages and returns true; else leaves them and returns false.
bool NoteFrequencies(const TokenEvidence& token, int32_t hamMessages, int32_t spamMessages,
                     ScoreResult& result);

// The way a calculation mode combines: 0 extremes, 1 most frequent, 3
// chi-square where this build has it (MethodOfModeThree), anything else
// weighted.
enum class CombinationMethod { Extremes, Frequent, Weighted, ChiSquare };
CombinationMethod MethodOfMode(int32_t calculationMode);

// Combines the list by method into the result's products and score. The
// caller has set wordsFound. Returns 1.
int CombineProbabilities(ProbabilityList& list, CombinationMethod method, ScoreResult& result);

// The three methods: order the list in place where they need to, set both
// products and the score, return 1. Ordering is done as far as the method
// looks: the entries it takes from each end are those a stable ascending sort
// by its key would put there, in that order; the entries between stay in
// list order.
int CombineExtremes(ProbabilityList& list, ScoreResult& result);
int CombineFrequent(ProbabilityList& list, ScoreResult& result);
int CombineWeighted(ProbabilityList& list, ScoreResult& result);
// Declared with its parts in classifier/chi_square.h.
int CombineChiSquare(ProbabilityList& list, ScoreResult& result);

// Three-way comparisons of the sort keys (probability; occurrences;
// occurrences times probability): 1 when the first is greater, 0 when equal,
// -1 otherwise, also when either key is not a number.
int CompareProbability(const TokenProbability& first, const TokenProbability& second);
int CompareOccurrences(const TokenProbability& first, const TokenProbability& second);
int CompareWeight(const TokenProbability& first, const TokenProbability& second);

}  // namespace brenwick
