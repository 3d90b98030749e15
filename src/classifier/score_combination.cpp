#include "classifier/score_combination.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "classifier/calculation_modes.h"
#include "classifier/chi_square.h"
#include "classifier/score_result.h"
#include "classifier/single_precision.h"

namespace brenwick {
namespace {

// Entries taken from each end of the sorted list.
constexpr int32_t ExtremesPerEnd = 8;
constexpr int32_t FrequentTaken = 8;
constexpr int32_t WeightedPerEnd = 7;
constexpr size_t MaxPerEnd =
    static_cast<size_t>(std::max({ExtremesPerEnd, FrequentTaken, WeightedPerEnd}));

double WeightOf(const TokenProbability& entry) {
  return static_cast<double>(entry.occurrences) * entry.probability;
}

int CompareKeys(double first, double second) {
  if (first > second) return 1;
  if (first == second) return 0;
  return -1;
}

// Whether entry a comes before entry b in the ascending order of their keys,
// keys that are not a number first and equal keys in list order. This is the
// order of a stable sort; unlike the C library's qsort it is the same with
// every C++ library, and no key can make it misbehave.
bool ComesBefore(double keyA, size_t a, double keyB, size_t b) {
  if (std::isnan(keyA) != std::isnan(keyB)) return std::isnan(keyA);
  if (!std::isnan(keyA) && keyA != keyB) return keyA < keyB;
  return a < b;
}

// Orders the list by key as far as the passes look at it: afterwards its first
// perEnd entries are the first perEnd of that order and its last perEnd
// entries the last perEnd, each end ascending; the entries between keep their
// list order. A list shorter than two ends is sorted whole. Picking the ends
// in one pass costs about as much as reading the keys, where sorting all of a
// message's up to MessageTokenCapacity entries would cost several times that.
template <typename Key>
void OrderEnds(ProbabilityList& list, int32_t perEnd, Key key) {
  const size_t count = static_cast<size_t>(list.count);
  const size_t ends = static_cast<size_t>(perEnd);
  std::array<double, MessageTokenCapacity> keys;
  std::array<TokenProbability, MessageTokenCapacity> original;
  for (size_t i = 0; i < count; ++i) {
    original[i] = list.entries[i];
    keys[i] = key(original[i]);
  }
  const auto before = [&keys](size_t a, size_t b) { return ComesBefore(keys[a], a, keys[b], b); };

  if (count < 2 * ends) {
    std::array<size_t, 2 * MaxPerEnd> order;
    for (size_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order.begin(), order.begin() + count, before);  // a strict total order
    for (size_t i = 0; i < count; ++i) list.entries[i] = original[order[i]];
    return;
  }

  // The lowest and the highest entries seen so far, each end kept ascending.
  std::array<size_t, MaxPerEnd> low, high;
  size_t lowCount = 0, highCount = 0;
  for (size_t i = 0; i < count; ++i) {
    if (lowCount < ends || before(i, low[ends - 1])) {
      size_t at = lowCount < ends ? lowCount++ : ends - 1;
      for (; at > 0 && before(i, low[at - 1]); --at) low[at] = low[at - 1];
      low[at] = i;
    }
    if (highCount < ends) {
      size_t at = highCount++;
      for (; at > 0 && before(i, high[at - 1]); --at) high[at] = high[at - 1];
      high[at] = i;
    } else if (before(high[0], i)) {
      size_t at = 0;
      for (; at + 1 < ends && before(high[at + 1], i); ++at) high[at] = high[at + 1];
      high[at] = i;
    }
  }

  // With at least two ends' worth of entries the two selections are disjoint.
  std::array<bool, MessageTokenCapacity> picked{};
  for (size_t e = 0; e < ends; ++e) {
    list.entries[e] = original[low[e]];
    list.entries[count - ends + e] = original[high[e]];
    picked[low[e]] = picked[high[e]] = true;
  }
  size_t next = ends;
  for (size_t i = 0; i < count; ++i) {
    if (!picked[i]) list.entries[next++] = original[i];
  }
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

// Orders a list of at least perEnd entries by key, then runs the low-end pass
// over the first perEnd (or all) entries and, when the list is longer than
// perEnd, the high-end pass over the last perEnd; the passes overlap on lists
// shorter than twice perEnd.
template <typename Key>
void CombineBothEnds(ProbabilityList& list, ScoreResult& result, int32_t perEnd, Key key) {
  int32_t taken = list.count;
  if (list.count >= perEnd) {
    OrderEnds(list, perEnd, key);
    taken = perEnd;
  }
  StartProducts(result);
  LowEndPass(list, taken, result);
  if (list.count > perEnd) HighEndPass(list, taken, result);
  FinishScore(result);
}

double TokenProbabilityOf(const TokenEvidence& token, int32_t hamMessages, int32_t spamMessages,
                          ScoreResult& result) {
  if (!token.found) return UnknownTokenProbability;
  if (NoteFrequencies(token, hamMessages, spamMessages, result)) {
    return result.lastSpamFrequency / (result.lastHamFrequency + result.lastSpamFrequency);
  }
  return token.spamCount > 0 ? SpamOnlyProbability : NoSpamProbability;
}

}  // namespace

bool NoteFrequencies(const TokenEvidence& token, int32_t hamMessages, int32_t spamMessages,
                     ScoreResult& result) {
  if (!(token.found && token.spamCount > 0 && token.hamCount > 0)) return false;
  // No division is guarded: a dictionary without messages of a class gives
  // infinite frequencies and the result follows IEEE arithmetic.
  result.lastHamFrequency = static_cast<double>(token.hamCount) / static_cast<double>(hamMessages);
  result.lastSpamFrequency =
      static_cast<double>(token.spamCount) / static_cast<double>(spamMessages);
  return true;
}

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
    OrderEnds(list, FrequentTaken, [](const TokenProbability& e) { return double(e.occurrences); });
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

void BuildProbabilityList(const TokenEvidence* tokens, int32_t count, int32_t hamMessages,
                          int32_t spamMessages, ProbabilityList& list, ScoreResult& result) {
  list.count = std::clamp(count, 0, MessageTokenCapacity);
  for (int32_t i = 0; i < list.count; ++i) {
    const TokenEvidence& token = tokens[i];
    TokenProbability& entry = list.entries[static_cast<size_t>(i)];
    entry.occurrences = token.occurrences;
    entry.probability = TokenProbabilityOf(token, hamMessages, spamMessages, result);
    if (token.found) result.wordsFound += entry.occurrences;
  }
}

CombinationMethod MethodOfMode(int32_t calculationMode) {
  switch (calculationMode) {
    case 0:
      return CombinationMethod::Extremes;
    case 1:
      return CombinationMethod::Frequent;
    case 3:
      return MethodOfModeThree();
    default:
      return CombinationMethod::Weighted;
  }
}

int CombineProbabilities(ProbabilityList& list, CombinationMethod method, ScoreResult& result) {
  switch (method) {
    case CombinationMethod::Extremes:
      return CombineExtremes(list, result);
    case CombinationMethod::Frequent:
      return CombineFrequent(list, result);
    case CombinationMethod::ChiSquare:
      return CombineChiSquare(list, result);
    case CombinationMethod::Weighted:
      break;
  }
  return CombineWeighted(list, result);
}

int32_t HighestCalculationMode() {
  return MethodOfModeThree() == CombinationMethod::ChiSquare ? 3 : 2;
}

std::vector<int32_t> DistinctCalculationModes() {
  std::vector<int32_t> modes;
  for (int32_t mode = 0; mode <= HighestCalculationMode(); ++mode) modes.push_back(mode);
  return modes;
}

}  // namespace brenwick
