// What the held-out spam percentages of one candidate say about its settings:
// how much spam it catches for the ham it may lose, how well it orders spam
// above ham, and how `brenwick -v` would band its messages; and the order of
// the candidates by these measures.
//
// A message is flagged as spam when its percentage is at or above the
// threshold. A percentage that is not a number (a score the combination could
// not make) is never flagged and ranks below every number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "operations/scoring.h"
#include "tune/binomial_interval.h"

namespace brenwick {

struct HeldOutScores;

// The ham losses every candidate is measured at, beside the administrator's own
// limit: shares of the ham held out (0.1%, 0.5%, 1%).
inline constexpr std::array<double, 3> StandardHamLossLimits{0.001, 0.005, 0.01};

// The most spam a threshold catches while the ham it loses stays within a
// share: the upper end of the 95% interval of the ham lost (ExactInterval of
// the ham flagged in all the ham held out) is at most that share, so that
// mail like the held-out mail is likely to lose no more.
struct Catch {
  double hamLossLimit = 0.0;
  // Whether the threshold keeps the upper end within the limit. When no
  // threshold does (too little ham held out to vouch for the limit), false.
  bool withinLimit = false;
  // The spam percentage at or above which a message is flagged.
  double threshold = 0.0;
  size_t hamLost = 0;
  // The 95% interval of the share of ham the threshold loses, from hamLost
  // of all the ham held out.
  ShareInterval hamLostInterval;
  size_t spamCaught = 0;
  // spamCaught of all the spam held out; 0 when there is none.
  double caughtShare = 0.0;
};

struct CandidateMeasures {
  size_t spamCount = 0;
  size_t hamCount = 0;
  // At each of StandardHamLossLimits, in order.
  std::array<Catch, StandardHamLossLimits.size()> standard{};
  // At the administrator's limit.
  Catch atLimit;
  // The chance that a random spam scores above a random ham, ties counting
  // half; 0.5 when either side has no message.
  double areaUnderCurve = 0.5;
  // Messages per band of BandOf; a percentage in no band is in neither array.
  std::array<size_t, VerifyBandCount> spamBands{};
  std::array<size_t, VerifyBandCount> hamBands{};
};

// count of total as a share; 0 when total is 0.
double ShareOf(size_t count, size_t total);

// The catch at hamLossLimit (a share: at 1 or more every ham may be lost; at
// 0 or less, or not a number, no threshold is within it). The threshold is the smallest percentage
// observed (spam or ham) that flags no more ham than MostWithUpperEndWithin allows, which catches
// the most spam any such threshold can; when no observed percentage does, it is just above the
// highest ham (its percentage and one unit of it, HeldOutScores::unit) and catches nothing. When
// not even a threshold that flags no ham is within the limit, the threshold is just above the
// highest ham too, and catches the spam above it. With no ham percentage it is the lowest spam, and
// with no percentage observed at all 100.
Catch CatchAt(const HeldOutScores& scores, double hamLossLimit);

// The area under the ROC curve, as CandidateMeasures::areaUnderCurve.
// O(n log n) in the number of messages.
double AreaUnderCurve(const HeldOutScores& scores);

// Every measure of one candidate; maxHamLoss is the administrator's limit.
CandidateMeasures MeasureCandidate(const HeldOutScores& scores, double maxHamLoss);

// One threshold's outcome as shares of each side's messages held out.
struct RocPoint {
  double hamLost = 0.0;
  double spamCaught = 0.0;
};

// The ROC curve: (0, 0) for a threshold above every percentage, then one
// point per distinct percentage observed, from the highest down; both shares
// never decrease along it. A side with no message gives shares of 0.
std::vector<RocPoint> RocCurve(const HeldOutScores& scores);

// The candidates' indices, best first: more spam caught at the administrator's
// limit, then a larger area under the curve, then the earlier index.
std::vector<size_t> RankCandidates(const std::vector<CandidateMeasures>& measures);

}  // namespace brenwick
