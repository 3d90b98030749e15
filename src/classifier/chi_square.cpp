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

// The lower tail's series stops when a term adds less than this to the sum,
// and after this many terms at the most: its terms fall at least as fast as
// e^(−j² / 2k), so some ten times the square root of the largest k
// (FullTokenCapacity) are far more than it needs.
constexpr double SeriesPrecision = 1e-17;
constexpr int32_t LowerTailTermsMax = 1 << 20;
// Tails whose logarithms differ by less than this share of their size are
// equal: they differ by the rounding of sums of many logarithms.
constexpr double EqualTails = 1e-12;
// Below this, ln k! is summed; from it on, Stirling's series.
constexpr int32_t StirlingFrom = 20;

// ln k! for k ≥ 0, to the last bits of a double (the series' next term is
// below 10^−20 from k = 20 on). std::lgamma would do, but it sets a global
// sign where several threads score at once.
double LogFactorial(int32_t k) {
  if (k < StirlingFrom) {
    double sum = 0;
    for (int32_t i = 2; i <= k; ++i) sum += std::log(static_cast<double>(i));
    return sum;
  }
  const double n = k;
  const double inverse = 1 / n;
  const double inverseSquare = inverse * inverse;
  return n * std::log(n) - n + 0.5 * std::log(2 * std::numbers::pi * n) +
         inverse * (1.0 / 12 - inverseSquare * (1.0 / 360 - inverseSquare / 1260));
}

// ln(e^a + e^b), for any a and b, −infinity included.
double LogSumExp(double a, double b) {
  const double larger = std::max(a, b);
  if (std::isinf(larger)) return larger;
  return larger + std::log1p(std::exp(std::min(a, b) - larger));
}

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

double LogChiSquareLowerTail(double statistic, int32_t halfDegrees) {
  if (!(statistic > 0) || halfDegrees < 1) return -std::numeric_limits<double>::infinity();
  if (std::isinf(statistic)) return 0;
  const double m = statistic / 2;
  if (m >= halfDegrees) {
    // Q is at most about 1/2 here: 1 − Q loses nothing.
    return std::log(-std::expm1(LogChiSquareSurvival(statistic, halfDegrees)));
  }
  // e^(−m) m^k / k! · Σ_{j≥0} m^j / ((k + 1) ... (k + j)), k = halfDegrees;
  // each term is the one before times m / (k + j) < 1.
  const double k = halfDegrees;
  double term = 1;
  double sum = 1;
  for (int32_t j = 1; j <= LowerTailTermsMax; ++j) {
    term *= m / (k + j);
    sum += term;
    if (term < SeriesPrecision * sum) break;
  }
  return -m + k * std::log(m) - LogFactorial(halfDegrees) + std::log(sum);
}

void ChiSquareSums::Add(double probability) {
  // A NaN fails the comparison and is left out with the weak tokens.
  if (!(std::fabs(probability - 0.5) >= ChiSquareMinimumDeviation)) return;
  const double f = Clamped(probability);
  logSpam_ += std::log(f);
  logHam_ += std::log1p(-f);  // exact for f near 0, where 1 − f would round
  ++taken_;
}

double ChiSquareSums::Score() const {
  if (taken_ == 0) return 0.5;
  // ln H and ln S, and ln(1 − H) and ln(1 − S).
  const double logH = LogChiSquareSurvival(-2 * logSpam_, taken_);
  const double logS = LogChiSquareSurvival(-2 * logHam_, taken_);
  // Equal, to the rounding of their sums (or both infinite: a token of f
  // exactly 0 and one of exactly 1): I = 1/2. The stretch would make that
  // rounding a lean of some 0.4% either way.
  if (logH == logS || (std::isfinite(logH) && std::isfinite(logS) &&
                       std::fabs(logH - logS) <= EqualTails * std::max(1.0, std::fabs(logH)))) {
    return 0.5;
  }
  const bool spam = logH > logS;
  const double larger = spam ? logH : logS;
  const double smaller = spam ? logS : logH;
  const double largerLowerTail = LogChiSquareLowerTail(-2 * (spam ? logSpam_ : logHam_), taken_);
  // t = e^larger − e^smaller, 1 − t = (1 − e^larger) + e^smaller.
  const double logT = larger + std::log1p(-std::exp(smaller - larger));
  const double logRest = LogSumExp(largerLowerTail, smaller);
  const double stretched = 0.25 + std::atan(logT - logRest) / (2 * std::numbers::pi);
  return spam ? 0.5 + stretched : 0.5 - stretched;
}

int CombineChiSquare(ProbabilityList& list, ScoreResult& result) {
  ChiSquareSums sums;
  for (int32_t i = 0; i < list.count; ++i)
    sums.Add(list.entries[static_cast<size_t>(i)].probability);
  result.spamProduct = 0;
  result.hamProduct = 0;
  result.score = sums.Score();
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
  result.score = sums.Score();
}

}  // namespace brenwick
