#include "tune/measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tune/binomial_interval.h"
#include "tune/held_out_scores.h"

namespace brenwick {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::string Describe(const HeldOutScores& scores) {
  std::string text = "spam {";
  for (const double value : scores.spam) text += std::to_string(value) + " ";
  text += "} ham {";
  for (const double value : scores.ham) text += std::to_string(value) + " ";
  return text + "}";
}

// The upper ends of the 95% interval that decide how much ham may go, from
// 1 - 0.025^(1/n) for none and 0.975^(1/n) for all but one:
//   2 ham: 0 lost 0.8419, 1 lost 0.9874;
//   3 ham: 0 lost 0.7076, 1 lost 0.9057;
//   4 ham: 0 lost 0.6024, 1 lost 0.8059, 2 lost 0.9324.
TEST(CatchAt, TakesTheLowestObservedThresholdWhoseHamLostIsWithinTheLimit) {
  const struct {
    HeldOutScores scores;
    double limit;
    double threshold;
    bool withinLimit;
    size_t hamLost;
    size_t spamCaught;
    double caughtShare;
  } cases[] = {
      // Apart: no ham of three may go, and the lowest spam above every ham
      // catches all.
      {{{60, 80, 95}, {10, 20, 50}}, 0.8, 60, true, 0, 3, 1.0},
      // One ham of four may go: the threshold is above the second-highest ham,
      // and the ham at 99 is lost.
      {{{30, 40, 90}, {10, 35, 50, 99}}, 0.81, 90, true, 1, 1, 1.0 / 3},
      // A ham percentage can be the threshold.
      {{{40, 60}, {10, 50}}, 0.99, 40, true, 1, 2, 1.0},
      // No ham may go; the spam tied with the ham stays below.
      {{{50, 50, 70}, {50, 20}}, 0.9, 70, true, 0, 1, 1.0 / 3},
      // The highest percentage is ham and none may go: nothing can be caught.
      {{{40}, {10, 90}}, 0.9, 90.000001, true, 0, 0, 0.0},
      // Every ham may go: the lowest percentage of all.
      {{{30}, {10, 20}}, 1.0, 10, true, 2, 1, 1.0},
      {{{30}, {10, 20}}, 7.0, 10, true, 2, 1, 1.0},
      // Too little ham to keep even none lost within the limit: just above the
      // highest ham, catching the spam above it.
      {{{40, 95}, {10, 90}}, 0.5, 90.000001, false, 0, 1, 0.5},
      {{{60, 80, 95}, {10, 20, 50}}, 0.0, 50.000001, false, 0, 3, 1.0},
      {{{40}, {10, 90}}, -1.0, 90.000001, false, 0, 0, 0.0},
      {{{40}, {10, 90}}, NaN, 90.000001, false, 0, 0, 0.0},
      // Not numbers: never flagged, but counted among the messages.
      {{{NaN, 80}, {NaN, 10}}, 0.9, 80, true, 0, 1, 0.5},
      // Empty sides.
      {{{30, 70}, {}}, 0.005, 30, false, 0, 2, 1.0},
      {{{30, 70}, {}}, 1.0, 30, true, 0, 2, 1.0},
      {{{}, {10, 20}}, 0.99, 20, true, 1, 0, 0.0},
      {{{}, {}}, 0.005, 100, false, 0, 0, 0.0},
  };
  for (const auto& c : cases) {
    const Catch result = CatchAt(c.scores, c.limit);
    const std::string input = Describe(c.scores) + " limit " + std::to_string(c.limit);
    EXPECT_TRUE(result.hamLossLimit == c.limit || std::isnan(c.limit)) << input;
    EXPECT_DOUBLE_EQ(result.threshold, c.threshold) << input;
    EXPECT_EQ(result.withinLimit, c.withinLimit) << input;
    EXPECT_EQ(result.hamLost, c.hamLost) << input;
    const ShareInterval interval = ExactInterval(c.hamLost, c.scores.ham.size());
    EXPECT_EQ(result.hamLostInterval.lower, interval.lower) << input;
    EXPECT_EQ(result.hamLostInterval.upper, interval.upper) << input;
    EXPECT_EQ(result.spamCaught, c.spamCaught) << input;
    EXPECT_DOUBLE_EQ(result.caughtShare, c.caughtShare) << input;
  }
}

// On ham spread evenly, each limit loses the most ham whose interval's upper
// end it holds: 5 of 2500 reaches 0.466% and 6 of 2500 0.522%, so 0.5% of
// 2500 loses 5 (not the 12 of 0.5% * 2500); 0 of 2500 already reaches 0.147%,
// more than 0.1%, and 0 of 735 0.5006%.
TEST(CatchAt, LosesTheMostHamTheUpperEndAllows) {
  const struct {
    int hamCount;
    double limit;
    bool withinLimit;
    size_t hamLost;
  } cases[] = {
      {2500, 0.001, false, 0}, {2500, 0.005, true, 5}, {2500, 0.01, true, 15},
      {1000, 0.005, true, 0},  {736, 0.005, true, 0},  {735, 0.005, false, 0},
      {100, 0.1, true, 4},     {100, 0.07, true, 1},   {3000, 0.3, true, 850},
  };
  for (const auto& c : cases) {
    HeldOutScores scores;
    for (int i = 0; i < c.hamCount; ++i) scores.ham.push_back(100.0 * i / c.hamCount);
    const Catch result = CatchAt(scores, c.limit);
    EXPECT_EQ(result.withinLimit, c.withinLimit) << c.hamCount << " ham, limit " << c.limit;
    EXPECT_EQ(result.hamLost, c.hamLost) << c.hamCount << " ham, limit " << c.limit;
    EXPECT_LE(result.hamLostInterval.upper, c.withinLimit ? c.limit : 1.0) << c.hamCount;
  }
}

TEST(AreaUnderCurve, CountsTheSpamAndHamPairsInOrder) {
  const struct {
    HeldOutScores scores;
    double area;
  } cases[] = {
      {{{60, 70}, {10, 20}}, 1.0},       {{{10, 20}, {60, 70}}, 0.0}, {{{50}, {50}}, 0.5},
      {{{30, 60}, {30, 40}}, 2.5 / 4},   {{{NaN}, {10}}, 0.0},        {{{10}, {NaN}}, 1.0},
      {{{NaN, 20}, {NaN, 10}}, 2.5 / 4}, {{{}, {10}}, 0.5},           {{{10}, {}}, 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(AreaUnderCurve(c.scores), c.area) << Describe(c.scores);
  }
}

// The sorted count against the pairs counted one by one, on many ties.
TEST(AreaUnderCurve, AgreesWithEveryPairCounted) {
  HeldOutScores scores;
  for (int i = 0; i < 300; ++i) scores.spam.push_back((i * 37 % 101) / 2.0 + 20);
  for (int i = 0; i < 200; ++i) scores.ham.push_back((i * 53 % 89) / 2.0);
  double wins = 0;
  for (const double spam : scores.spam) {
    for (const double ham : scores.ham) wins += spam > ham ? 1.0 : spam == ham ? 0.5 : 0.0;
  }
  EXPECT_DOUBLE_EQ(AreaUnderCurve(scores), wins / (300.0 * 200.0));
}

TEST(RocCurve, HasOnePointPerDistinctPercentageFromTheTop) {
  const std::vector<RocPoint> curve = RocCurve({{90, 50, 90}, {50, 10}});
  const std::vector<std::pair<double, double>> expected = {{0, 0}, {0, 2.0 / 3}, {0.5, 1}, {1, 1}};
  ASSERT_EQ(curve.size(), expected.size());
  for (size_t i = 0; i < curve.size(); ++i) {
    EXPECT_DOUBLE_EQ(curve[i].hamLost, expected[i].first) << i;
    EXPECT_DOUBLE_EQ(curve[i].spamCaught, expected[i].second) << i;
  }

  const std::vector<RocPoint> noHam = RocCurve({{70}, {}});
  ASSERT_EQ(noHam.size(), 2u);
  EXPECT_EQ(noHam[1].hamLost, 0.0);
  EXPECT_EQ(noHam[1].spamCaught, 1.0);
  EXPECT_EQ(RocCurve({}).size(), 1u);
}

TEST(MeasureCandidate, GathersTheCatchesTheAreaAndTheBands) {
  const HeldOutScores scores{{5, 15, 99.999999, 100, 105, 110, NaN}, {0, 0, 9.999999, 55, 101}};
  const CandidateMeasures measures = MeasureCandidate(scores, 0.2);
  EXPECT_EQ(measures.spamCount, 7u);
  EXPECT_EQ(measures.hamCount, 5u);
  for (size_t i = 0; i < StandardHamLossLimits.size(); ++i) {
    EXPECT_EQ(measures.standard[i].hamLossLimit, StandardHamLossLimits[i]);
    EXPECT_EQ(measures.standard[i].threshold, CatchAt(scores, StandardHamLossLimits[i]).threshold);
  }
  const Catch atLimit = CatchAt(scores, 0.2);
  EXPECT_EQ(measures.atLimit.hamLossLimit, 0.2);
  EXPECT_EQ(measures.atLimit.threshold, atLimit.threshold);
  EXPECT_EQ(measures.atLimit.spamCaught, atLimit.spamCaught);
  EXPECT_EQ(measures.areaUnderCurve, AreaUnderCurve(scores));
  // 110 and the NaN are in no band; 100 and above count with the top band.
  const std::array<size_t, VerifyBandCount> spamBands{1, 1, 0, 0, 0, 0, 0, 0, 0, 3};
  const std::array<size_t, VerifyBandCount> hamBands{3, 0, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(measures.spamBands, spamBands);
  EXPECT_EQ(measures.hamBands, hamBands);
}

TEST(RankCandidates, OrdersBySpamCaughtAtTheLimitThenAreaThenIndex) {
  const auto measured = [](size_t caught, double area) {
    CandidateMeasures measures;
    measures.atLimit.spamCaught = caught;
    measures.areaUnderCurve = area;
    return measures;
  };
  const std::vector<CandidateMeasures> measures = {
      measured(5, 0.9), measured(7, 0.8), measured(7, 0.95), measured(5, 0.9), measured(6, 0.99)};
  EXPECT_EQ(RankCandidates(measures), (std::vector<size_t>{2, 1, 4, 0, 3}));
  EXPECT_TRUE(RankCandidates({}).empty());
}

}  // namespace
}  // namespace brenwick
