#include "tune/measures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <numeric>
#include <optional>

#include "tune/held_out_scores.h"

namespace brenwick {
namespace {

// The threshold when nothing was observed to place it by.
constexpr double EmptyThreshold = 100.0;

// One side's percentages, ascending, with those that are not numbers left
// out (they are never flagged) but counted.
struct SortedSide {
  std::vector<double> values;
  size_t count = 0;
};

SortedSide Sorted(const std::vector<double>& percentages) {
  SortedSide side;
  side.count = percentages.size();
  side.values.reserve(percentages.size());
  for (const double percentage : percentages) {
    if (!std::isnan(percentage)) side.values.push_back(percentage);
  }
  std::sort(side.values.begin(), side.values.end());
  return side;
}

size_t AtOrAbove(const SortedSide& side, double threshold) {
  return static_cast<size_t>(side.values.end() -
                             std::lower_bound(side.values.begin(), side.values.end(), threshold));
}

// The smallest value of side above bound, if any.
const double* NextAbove(const SortedSide& side, double bound) {
  const auto next = std::upper_bound(side.values.begin(), side.values.end(), bound);
  return next == side.values.end() ? nullptr : &*next;
}

double SmallerOf(const double* a, const double* b) {
  if (a == nullptr) return *b;
  if (b == nullptr) return *a;
  return std::min(*a, *b);
}

// The threshold that flags no ham and catches the most spam when no
// threshold is within the limit: just above the highest ham, or with no ham
// percentage the lowest spam.
double AboveEveryHam(const SortedSide& spam, const SortedSide& ham, double unit) {
  if (!ham.values.empty()) return ham.values.back() + unit;
  return spam.values.empty() ? EmptyThreshold : spam.values.front();
}

Catch CatchOf(const SortedSide& spam, const SortedSide& ham, double hamLossLimit, double unit) {
  Catch result;
  result.hamLossLimit = hamLossLimit;
  const std::optional<size_t> allowed = MostWithUpperEndWithin(hamLossLimit, ham.count);
  result.withinLimit = allowed.has_value();

  // The number of ham flagged only falls as the threshold rises, so the
  // thresholds that flag at most `allowed` ham are those above the
  // (allowed + 1)-th highest ham; the smallest observed one catches the most.
  // Any spam above every ham is among them, so when none is found no spam
  // lies above the highest ham, and no threshold can catch any.
  if (!allowed) {
    result.threshold = AboveEveryHam(spam, ham, unit);
  } else if (ham.values.size() <= *allowed) {
    const double* lowestSpam = spam.values.empty() ? nullptr : &spam.values.front();
    const double* lowestHam = ham.values.empty() ? nullptr : &ham.values.front();
    result.threshold = lowestSpam == nullptr && lowestHam == nullptr
                           ? EmptyThreshold
                           : SmallerOf(lowestSpam, lowestHam);
  } else {
    const double bound = ham.values[ham.values.size() - *allowed - 1];
    const double* nextSpam = NextAbove(spam, bound);
    const double* nextHam = NextAbove(ham, bound);
    if (nextSpam == nullptr && nextHam == nullptr) {
      // bound is the highest ham and nothing lies above it: flag no ham and
      // catch nothing.
      result.threshold = ham.values.back() + unit;
    } else {
      result.threshold = SmallerOf(nextSpam, nextHam);
    }
  }
  result.hamLost = AtOrAbove(ham, result.threshold);
  result.hamLostInterval = ExactInterval(result.hamLost, ham.count);
  result.spamCaught = AtOrAbove(spam, result.threshold);
  result.caughtShare = ShareOf(result.spamCaught, spam.count);
  return result;
}

// Counts every spam and ham pair the spam wins (1) or ties (1/2); the
// percentages that are not numbers rank below every number and tie each other.
double AreaOf(const SortedSide& spam, const SortedSide& ham) {
  if (spam.count == 0 || ham.count == 0) return 0.5;
  const size_t hamNotNumbers = ham.count - ham.values.size();
  const size_t spamNotNumbers = spam.count - spam.values.size();
  // Both sides ascending: the ham below and up to each spam only grow.
  double wins = 0.5 * static_cast<double>(spamNotNumbers) * static_cast<double>(hamNotNumbers);
  size_t below = 0;
  size_t upTo = 0;
  for (const double percentage : spam.values) {
    while (below < ham.values.size() && ham.values[below] < percentage) ++below;
    upTo = std::max(upTo, below);
    while (upTo < ham.values.size() && ham.values[upTo] <= percentage) ++upTo;
    wins += static_cast<double>(hamNotNumbers + below) + 0.5 * static_cast<double>(upTo - below);
  }
  return wins / (static_cast<double>(spam.count) * static_cast<double>(ham.count));
}

void CountBands(const std::vector<double>& percentages,
                std::array<size_t, VerifyBandCount>& bands) {
  for (const double percentage : percentages) {
    const int32_t band = BandOf(percentage);
    if (band >= 0) ++bands[static_cast<size_t>(band)];
  }
}

}  // namespace

double ShareOf(size_t count, size_t total) {
  return total == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(total);
}

Catch CatchAt(const HeldOutScores& scores, double hamLossLimit) {
  return CatchOf(Sorted(scores.spam), Sorted(scores.ham), hamLossLimit, scores.unit);
}

double AreaUnderCurve(const HeldOutScores& scores) {
  return AreaOf(Sorted(scores.spam), Sorted(scores.ham));
}

CandidateMeasures MeasureCandidate(const HeldOutScores& scores, double maxHamLoss) {
  const SortedSide spam = Sorted(scores.spam);
  const SortedSide ham = Sorted(scores.ham);
  CandidateMeasures measures;
  measures.spamCount = spam.count;
  measures.hamCount = ham.count;
  for (size_t i = 0; i < StandardHamLossLimits.size(); ++i) {
    measures.standard[i] = CatchOf(spam, ham, StandardHamLossLimits[i], scores.unit);
  }
  measures.atLimit = CatchOf(spam, ham, maxHamLoss, scores.unit);
  measures.areaUnderCurve = AreaOf(spam, ham);
  CountBands(scores.spam, measures.spamBands);
  CountBands(scores.ham, measures.hamBands);
  return measures;
}

std::vector<RocPoint> RocCurve(const HeldOutScores& scores) {
  const SortedSide spam = Sorted(scores.spam);
  const SortedSide ham = Sorted(scores.ham);
  std::vector<double> thresholds;
  thresholds.reserve(spam.values.size() + ham.values.size());
  std::merge(spam.values.rbegin(), spam.values.rend(), ham.values.rbegin(), ham.values.rend(),
             std::back_inserter(thresholds), std::greater<>());
  thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());

  std::vector<RocPoint> curve{{0.0, 0.0}};
  curve.reserve(thresholds.size() + 1);
  for (const double threshold : thresholds) {
    curve.push_back({ShareOf(AtOrAbove(ham, threshold), ham.count),
                     ShareOf(AtOrAbove(spam, threshold), spam.count)});
  }
  return curve;
}

std::vector<size_t> RankCandidates(const std::vector<CandidateMeasures>& measures) {
  std::vector<size_t> ranking(measures.size());
  std::iota(ranking.begin(), ranking.end(), size_t{0});
  std::sort(ranking.begin(), ranking.end(), [&measures](size_t a, size_t b) {
    const CandidateMeasures& x = measures[a];
    const CandidateMeasures& y = measures[b];
    if (x.atLimit.spamCaught != y.atLimit.spamCaught) {
      return x.atLimit.spamCaught > y.atLimit.spamCaught;
    }
    if (x.areaUnderCurve != y.areaUnderCurve) return x.areaUnderCurve > y.areaUnderCurve;
    return a < b;
  });
  return ranking;
}

}  // namespace brenwick
