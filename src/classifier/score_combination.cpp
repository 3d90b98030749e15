#include "classifier/score_combination.h"

#include <algorithm>
#include <cmath>

#include "classifier/score_result.h"
#include "classifier/single_precision.h"
#include "dictionary/token_dictionary.h"
#include "dictionary/token_prefetch.h"
#include "platform/console.h"
#include "platform/fixed_text.h"
#include "settings/filter_settings.h"

namespace brenwick {
namespace {

// Entries taken from each end of the sorted list.
constexpr int32_t ExtremesPerEnd = 8;
constexpr int32_t FrequentTaken = 8;
constexpr int32_t WeightedPerEnd = 7;

double WeightOf(const TokenProbability& entry) {
  return static_cast<double>(entry.occurrences) * entry.probability;
}

int CompareKeys(double first, double second) {
  if (first > second) return 1;
  if (first == second) return 0;
  return -1;
}

// Sorts ascending by key, entries with equal keys keeping their list order,
// keys that are not a number first. A stable sort with a strict weak order
// gives the same result with every C++ library, which the C library's qsort
// does not for ties, and no key can make it misbehave.
template <typename Key>
void SortByKey(ProbabilityList& list, Key key) {
  auto* begin = list.entries.data();
  std::stable_sort(begin, begin + list.count,
                   [key](const TokenProbability& a, const TokenProbability& b) {
                     const double first = key(a), second = key(b);
                     if (std::isnan(first)) return !std::isnan(second);
                     return !std::isnan(second) && first < second;
                   });
}

// Multiplies one probability into the running products. In a high-end pass
// the ham product is rounded to single precision before its multiplication.
void Step(ScoreResult& result, double probability, bool highEnd) {
  if (result.spamProduct == 0) {  // a NaN product is not zero
    result.spamProduct = probability;
    result.hamProduct = 1 - probability;
    return;
  }
  result.spamProduct *= probability;
  const double hamProduct = highEnd ? RoundToSingle(result.hamProduct) : result.hamProduct;
  result.hamProduct = hamProduct * (1 - probability);
}

void LowEndPass(const ProbabilityList& list, int32_t taken, ScoreResult& result) {
  for (int32_t i = 0; i < taken; ++i) {
    Step(result, list.entries[static_cast<size_t>(i)].probability, false);
  }
}

void HighEndPass(const ProbabilityList& list, int32_t taken, ScoreResult& result) {
  for (int32_t i = list.count - 1; i >= list.count - taken; --i) {
    Step(result, list.entries[static_cast<size_t>(i)].probability, true);
  }
}

void StartProducts(ScoreResult& result) {
  result.spamProduct = 0;
  result.hamProduct = 0;
}

void FinishScore(ScoreResult& result) {
  result.score = result.wordsFound == 0
                     ? NeutralScore
                     : result.spamProduct / (result.spamProduct + result.hamProduct);
}

// Sorts a list of at least perEnd entries by key, then runs the low-end pass
// over the first perEnd (or all) entries and, when the list is longer than
// perEnd, the high-end pass over the last perEnd; the passes overlap on lists
// shorter than twice perEnd.
template <typename Key>
void CombineBothEnds(ProbabilityList& list, ScoreResult& result, int32_t perEnd, Key key) {
  int32_t taken = list.count;
  if (list.count >= perEnd) {
    SortByKey(list, key);
    taken = perEnd;
  }
  StartProducts(result);
  LowEndPass(list, taken, result);
  if (list.count > perEnd) HighEndPass(list, taken, result);
  FinishScore(result);
}

double TokenProbabilityOf(const TokenDictionary& dictionary, const MessageToken& token,
                          ScoreResult& result, bool* found) {
  MessageToken counts = token;
  *found = LookupToken(dictionary, counts) == 1;
  if (!*found) return UnknownTokenProbability;
  if (counts.spamCount > 0 && counts.hamCount > 0) {
    // No division is guarded: a dictionary without messages of a class gives
    // infinite frequencies and the result follows IEEE arithmetic.
    const double hamFrequency =
        static_cast<double>(counts.hamCount) / static_cast<double>(dictionary.hamMessages);
    const double spamFrequency =
        static_cast<double>(counts.spamCount) / static_cast<double>(dictionary.spamMessages);
    result.lastHamFrequency = hamFrequency;
    result.lastSpamFrequency = spamFrequency;
    return spamFrequency / (hamFrequency + spamFrequency);
  }
  return counts.spamCount > 0 ? SpamOnlyProbability : NoSpamProbability;
}

}  // namespace

int CompareProbability(const TokenProbability& first, const TokenProbability& second) {
  return CompareKeys(first.probability, second.probability);
}

int CompareOccurrences(const TokenProbability& first, const TokenProbability& second) {
  return CompareKeys(first.occurrences, second.occurrences);
}

int CompareWeight(const TokenProbability& first, const TokenProbability& second) {
  return CompareKeys(WeightOf(first), WeightOf(second));
}

int CombineExtremes(ProbabilityList& list, ScoreResult& result) {
  CombineBothEnds(list, result, ExtremesPerEnd,
                  [](const TokenProbability& e) { return e.probability; });
  return 1;
}

int CombineFrequent(ProbabilityList& list, ScoreResult& result) {
  int32_t taken = list.count;
  if (list.count >= FrequentTaken) {
    SortByKey(list, [](const TokenProbability& e) { return double(e.occurrences); });
    taken = FrequentTaken;
  }
  StartProducts(result);
  HighEndPass(list, taken, result);
  FinishScore(result);
  return 1;
}

int CombineWeighted(ProbabilityList& list, ScoreResult& result) {
  CombineBothEnds(list, result, WeightedPerEnd, WeightOf);
  return 1;
}

int CalculateSpamProbability(const TokenDictionary& dictionary, const ParsedMessage& message,
                             ScoreResult& result) {
  ProbabilityList list;
  list.count = std::clamp(message.tokenCount, 0, MessageTokenCapacity);
  TokenPrefetcher prefetcher(dictionary, message, list.count);
  for (int32_t i = 0; i < list.count; ++i) {
    prefetcher.Before(i);
    const MessageToken& token = message.tokens[static_cast<size_t>(i)];
    TokenProbability& entry = list.entries[static_cast<size_t>(i)];
    // The scoring tokenizer keeps a token's occurrences in its ham count.
    entry.occurrences = token.hamCount;
    bool found = false;
    entry.probability = TokenProbabilityOf(dictionary, token, result, &found);
    if (found) result.wordsFound += entry.occurrences;
  }

  switch (Settings().calculationMode) {
    case 0:
      CombineExtremes(list, result);
      Print("R: %s\n", FixedText(result.score).c_str());
      break;
    case 1:
      CombineFrequent(list, result);
      Print(" F: %s\n", FixedText(result.score).c_str());
      break;
    default:
      CombineWeighted(list, result);
      Print(" W: %s\n", FixedText(result.score).c_str());
      break;
  }
  return 1;
}

}  // namespace brenwick
