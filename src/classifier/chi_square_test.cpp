#include "classifier/chi_square.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "classifier/score_result.h"

namespace brenwick {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

ProbabilityList ListOf(const std::vector<double>& probabilities) {
  ProbabilityList list;
  for (const double probability : probabilities) {
    list.entries[static_cast<size_t>(list.count++)] = {probability, 1};
  }
  return list;
}

// The score of the probabilities: through the list a message read the
// specified way gives, when they fit in one, and through the sums alone,
// which a message read in full has (they must agree).
double Indicator(const std::vector<double>& probabilities) {
  ChiSquareSums sums;
  for (const double probability : probabilities) sums.Add(probability);
  const double score = ChiSquareScoreOf(sums.Evidence());
  if (probabilities.size() > static_cast<size_t>(MessageTokenCapacity)) return score;
  ProbabilityList list = ListOf(probabilities);
  ScoreResult result;
  EXPECT_EQ(CombineChiSquare(list, result), 1);
  EXPECT_EQ(result.spamProduct, 0);
  EXPECT_EQ(result.hamProduct, 0);
  EXPECT_EQ(result.score, score);
  return result.score;
}

std::string Text(const std::vector<double>& probabilities) {
  std::string text;
  for (const double probability : probabilities) text += std::to_string(probability) + " ";
  return text;
}

// For 2k degrees of freedom Q = e^(-m) (1 + m + ... + m^(k-1)/(k-1)!), m half
// the statistic; with k = 1 and 2 that is worked out on paper.
TEST(LogChiSquareSurvival, MatchesTheClosedFormForEvenDegrees) {
  const struct {
    double statistic;
    int32_t halfDegrees;
    double expected;
  } cases[] = {
      {0, 1, 0},                              // Q = 1
      {-3, 4, 0},                             // no statistic is below 0
      {5, 0, 0},                              // no degrees of freedom: nothing to exceed
      {3, 1, -1.5},                           // e^(-1.5)
      {2, 2, std::log(2.0) - 1},              // e^(-1) (1 + 1)
      {6, 3, std::log(1 + 3 + 4.5) - 3},      // e^(-3) (1 + 3 + 9/2)
      {1e-9, 5, -5e-10 + std::log1p(5e-10)},  // Q rounds to 1 at once
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(LogChiSquareSurvival(c.statistic, c.halfDegrees), c.expected, 1e-12)
        << c.statistic << " with " << 2 * c.halfDegrees << " degrees";
  }
}

// Where e^(-m) alone underflows and the series alone overflows, the logarithm
// is still finite: the values from ln Q = -m + ln Σ m^i/i!, summed in
// logarithms with lgamma in double precision elsewhere.
TEST(LogChiSquareSurvival, StaysFiniteWhereEitherFactorAloneWouldNot) {
  EXPECT_NEAR(LogChiSquareSurvival(3684.0, 400), -836.3410175322525, 1e-9);
  EXPECT_NEAR(LogChiSquareSurvival(1e6, 400), -496758.68544753484, 1e-6);
  EXPECT_EQ(LogChiSquareSurvival(Infinity, 400), -Infinity);
  // Many terms near the statistic's half: the sum passes the rescaling point
  // many times and Q is near 1/2 (the chi-square median lies near its mean).
  const double median = LogChiSquareSurvival(2 * MessageTokenCapacity, MessageTokenCapacity);
  EXPECT_GT(median, std::log(0.45));
  EXPECT_LT(median, std::log(0.55));
}

// The score of hand-worked tails H and S.
double ScoreOfTails(double h, double s) { return ChiSquareScoreOf(std::log(h) - std::log(s)); }

TEST(CombineChiSquare, ScoreOfEvidence) {
  EXPECT_EQ(ChiSquareScoreOf(0), 0.5);
  EXPECT_NEAR(ChiSquareScoreOf(ChiSquareEvidenceScale), 0.75, 1e-15);
  EXPECT_NEAR(ChiSquareScoreOf(-ChiSquareEvidenceScale), 0.25, 1e-15);
  // Ten times likelier as spam's: 90%.
  EXPECT_NEAR(ChiSquareScoreOf(std::log(10.0)), 0.9, 0.001);
  EXPECT_EQ(ChiSquareScoreOf(Infinity), 1.0);
  EXPECT_EQ(ChiSquareScoreOf(-Infinity), 0.0);
}

TEST(CombineChiSquare, OneTokenGivesTheOddsOfItsProbability) {
  // One token: H = Q(-2 ln f, 2) = f and S = 1 - f, so D = ln(f / (1 - f)).
  for (const double f : {0.9, 0.1, 0.99, 0.75, 0.0001}) {
    EXPECT_NEAR(Indicator({f}), ChiSquareScoreOf(std::log(f / (1 - f))), 1e-15) << f;
    EXPECT_NEAR(Indicator({f}) + Indicator({1 - f}), 1.0, 1e-15) << f;
  }
}

TEST(CombineChiSquare, SmallListsMatchValuesWorkedOutByHand) {
  const struct {
    std::vector<double> probabilities;
    double indicator;
  } cases[] = {
      // H = 0.81 (1 + ln(1/0.81)) = 0.9806840, S = 0.01 (1 + ln 100) = 0.0560517
      {{0.9, 0.9}, ScoreOfTails(0.9806840, 0.0560517)},
      // H = 0.18 (1 + 1.7147984) = 0.4886637, S = 0.08 (1 + 2.5257286) = 0.2820583
      {{0.9, 0.2}, ScoreOfTails(0.4886637, 0.2820583)},
      // Three identical tokens: m = -3 ln 0.8 = 0.6694306, H = 0.512 (1 + m + m²/2)
      // = 0.9694717; m = -3 ln 0.2 = 4.8283137, S = 0.008 (1 + m + m²/2) = 0.1398770
      {{0.8, 0.8, 0.8}, ScoreOfTails(0.9694717, 0.1398770)},
      // Mirror images: H and S swap, the score goes to 1 minus it.
      {{0.2, 0.2, 0.2}, ScoreOfTails(0.1398770, 0.9694717)},
      // Evidence as strong both ways: H = S, whatever its size.
      {{0.3, 0.7}, 0.5},
      {{0.01, 0.99, 0.01, 0.99}, 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Indicator(c.probabilities), c.indicator, 1e-7) << Text(c.probabilities);
  }
}

TEST(CombineChiSquare, TokensNearOneHalfAreLeftOut) {
  const double near = 0.5 + ChiSquareMinimumDeviation / 2;
  // Well past the minimum deviation: 0.5 + d itself may round below it.
  const double far = 0.5 + 1.5 * ChiSquareMinimumDeviation;
  EXPECT_EQ(Indicator({}), 0.5);
  EXPECT_EQ(Indicator({0.5, 0.5, 0.5}), 0.5);  // left out, or H = S when taken
  if (ChiSquareMinimumDeviation > 0) {
    EXPECT_EQ(Indicator({near, 1 - near, near}), 0.5);
    // Only the token past the minimum deviation counts.
    EXPECT_EQ(Indicator({near, far, 1 - near}), Indicator({far}));
  }
}

// Where Fisher's indicator (1 + H - S) / 2 sets many messages on exactly 1,
// 1/2 or 0, the score keeps them apart, in the order of their evidence, and
// so does the percentage as it is written.
TEST(CombineChiSquare, ManyTokensKeepTheirOrder) {
  const auto percentage = [](const std::vector<double>& probabilities) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", ChiSquarePercentageDecimals,
                  Indicator(probabilities) * 100);
    return std::string(text);
  };
  // 400 tokens of 0.99: -2 Σ ln(1 - f) = 3684.1, S = e^(-836.3) underflows
  // to 0 as a probability but not as a logarithm.
  const std::vector<double> spam(MessageTokenCapacity, 0.99);
  const double logS =
      LogChiSquareSurvival(-2 * MessageTokenCapacity * std::log(0.01), MessageTokenCapacity);
  EXPECT_NEAR(logS, -836.4, 0.1);
  EXPECT_NEAR(Indicator(spam), ChiSquareScoreOf(-logS), 1e-12);
  std::vector<double> moreSpam = spam;
  moreSpam.push_back(0.99);
  EXPECT_LT(Indicator(spam), Indicator(moreSpam));
  EXPECT_LT(Indicator(moreSpam), 1.0);
  EXPECT_LT(percentage(spam), percentage(moreSpam));
  EXPECT_NEAR(Indicator(std::vector<double>(MessageTokenCapacity, 0.01)), 1 - Indicator(spam),
              1e-15);
  // 200 each way: H = S = 1.96e-84, equal to the last digit.
  std::vector<double> split(MessageTokenCapacity / 2, 0.01);
  split.resize(MessageTokenCapacity, 0.99);
  EXPECT_NEAR(Indicator(split), 0.5, 1e-12);
  // 300 spam tokens against 100 ham tokens, and 301 against 100: both sides
  // strong, the stronger one shows, and one more token moves the score.
  std::vector<double> leaning(100, 0.01);
  leaning.resize(MessageTokenCapacity, 0.99);
  std::vector<double> leaningMore = leaning;
  leaningMore.push_back(0.99);
  EXPECT_GT(Indicator(leaning), 0.5);
  EXPECT_LT(percentage(leaning), percentage(leaningMore));
}

TEST(CombineChiSquare, ExtremeProbabilities) {
  const struct {
    std::vector<double> probabilities;
    double indicator;
  } cases[] = {
      {{1.0}, 1.0},       // ln(1 - f) = -infinity: S = 0, H = 1
      {{0.0}, 0.0},       // ln f = -infinity: H = 0, S = 1
      {{0.0, 1.0}, 0.5},  // both infinite: neither side wins
      {{1e-300}, ChiSquareScoreOf(std::log(1e-300))},
      // 1 - f1 rounds to 1.1e-16, which log1p keeps from vanishing.
      {{1 - 1e-16, 0.9}, ScoreOfTails(0.9948245, 4.4e-16)},
      {{NaN, 0.9}, Indicator({0.9})},  // not a number: left out
      {{1.5}, 1.0},                    // outside [0, 1]: taken as its bound
      {{-0.5}, 0.0},
  };
  for (const auto& c : cases) {
    const double indicator = Indicator(c.probabilities);
    EXPECT_FALSE(std::isnan(indicator)) << Text(c.probabilities);
    EXPECT_NEAR(indicator, c.indicator, 1e-4) << Text(c.probabilities);
  }
}

}  // namespace
}  // namespace brenwick
