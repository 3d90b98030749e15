#include "classifier/chi_square.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "classifier/score_result.h"

namespace brenwick {
namespace {

// The running sum of the series is divided by this when it passes it, and
// its logarithm carried aside: a term grows by at most m / i ≤ ~10^6 per
// step, far below the 10^108 of headroom left to the largest double.
constexpr double RescaleAbove = 1e200;

double Clamped(double probability) { return std::clamp(probability, 0.0, 1.0); }

}  // namespace

double SmoothedProbability(int32_t spamCount, int32_t hamCount, int32_t spamMessages,
                           int32_t hamMessages) {
  const double spam = std::max(spamCount, 0);
  const double ham = std::max(hamCount, 0);
  const double seen = spam + ham;  // n, exact in a double
  if (seen == 0) return ChiSquareAssumedProbability;
  const double spamFrequency = spam / std::max(spamMessages, 1);
  const double hamFrequency = ham / std::max(hamMessages, 1);
  const double probability = spamFrequency / (spamFrequency + hamFrequency);  // p(w)
  return (ChiSquareStrength * ChiSquareAssumedProbability + seen * probability) /
         (ChiSquareStrength + seen);
}

void BuildSmoothedProbabilityList(const TokenEvidence* tokens, int32_t count, int32_t hamMessages,
                                  int32_t spamMessages, ProbabilityList& list,
                                  ScoreResult& result) {
  // The words found and the last frequencies are those of the other methods'
  // list; only the probabilities differ.
  BuildProbabilityList(tokens, count, hamMessages, spamMessages, list, result);
  for (int32_t i = 0; i < list.count; ++i) {
    const TokenEvidence& token = tokens[i];
    list.entries[static_cast<size_t>(i)].probability =
        token.found
            ? SmoothedProbability(token.spamCount, token.hamCount, spamMessages, hamMessages)
            : ChiSquareAssumedProbability;
  }
}

double LogChiSquareSurvival(double statistic, int32_t halfDegrees) {
  if (!(statistic > 0) || halfDegrees < 1) return 0;
  if (std::isinf(statistic)) return -std::numeric_limits<double>::infinity();
  const double m = statistic / 2;
  double term = 1;  // m^i / i!, scaled as the sum is
  double sum = 1;   // Σ of the terms so far, scaled
  double logScale = 0;
  for (int32_t i = 1; i < halfDegrees; ++i) {
    term *= m / i;
    sum += term;
    if (sum > RescaleAbove) {
      sum /= RescaleAbove;
      term /= RescaleAbove;
      logScale += std::log(RescaleAbove);
    }
  }
  // Rounding may put the logarithm of a Q of 1 a hair above 0.
  return std::min(0.0, logScale + std::log(sum) - m);
}

double ChiSquareScoreOf(double evidence) {
  return 0.5 + std::atan(evidence / ChiSquareEvidenceScale) / std::numbers::pi;
}

void ChiSquareSums::Add(double probability) {
  // A NaN fails the comparison and is left out with the weak tokens.
  if (!(std::fabs(probability - 0.5) >= ChiSquareMinimumDeviation)) return;
  const double f = Clamped(probability);
  logSpam_ += std::log(f);
  logHam_ += std::log1p(-f);  // exact for f near 0, where 1 − f would round
  ++taken_;
}

double ChiSquareSums::Evidence() const {
  if (taken_ == 0) return 0;
  const double logH = LogChiSquareSurvival(-2 * logSpam_, taken_);
  const double logS = LogChiSquareSurvival(-2 * logHam_, taken_);
  // Both infinite (a token of f exactly 0 and one of exactly 1): no side wins.
  if (std::isinf(logH) && std::isinf(logS)) return 0;
  return logH - logS;
}

int CombineChiSquare(ProbabilityList& list, ScoreResult& result) {
  ChiSquareSums sums;
  for (int32_t i = 0; i < list.count; ++i)
    sums.Add(list.entries[static_cast<size_t>(i)].probability);
  result.spamProduct = 0;
  result.hamProduct = 0;
  result.score = ChiSquareScoreOf(sums.Evidence());
  return 1;
}

void CombineChiSquareEvidence(const TokenEvidence* tokens, size_t count, int32_t hamMessages,
                              int32_t spamMessages, ScoreResult& result) {
  ChiSquareSums sums;
  for (size_t i = 0; i < count; ++i) {
    const TokenEvidence& token = tokens[i];
    if (!token.found) {
      sums.Add(ChiSquareAssumedProbability);
      continue;
    }
    NoteFrequencies(token, hamMessages, spamMessages, result);
    result.wordsFound += token.occurrences;
    sums.Add(SmoothedProbability(token.spamCount, token.hamCount, spamMessages, hamMessages));
  }
  result.spamProduct = 0;
  result.hamProduct = 0;
  result.score = ChiSquareScoreOf(sums.Evidence());
}

}  // namespace brenwick
