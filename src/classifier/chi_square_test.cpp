#include "classifier/chi_square.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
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
  const double score = sums.Score();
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

// Fisher's indicator I stretched as the score is, computed here in plain
// doubles (exact enough away from 0, 1/2 and 1).
double Stretched(double indicator) {
  const double t = std::fabs(2 * indicator - 1);
  const double stretched = 0.25 + std::atan(std::log(t / (1 - t))) / (2 * std::numbers::pi);
  return indicator > 0.5 ? 0.5 + stretched : 0.5 - stretched;
}

TEST(LogChiSquareLowerTail, IsOneMinusTheSurvivalAndStaysExactWhereThatIsNearOne) {
  for (const auto& [statistic, half] : {std::pair{2.0, 1}, {1.0, 3}, {7.5, 4}, {40.0, 10}}) {
    EXPECT_NEAR(std::exp(LogChiSquareLowerTail(statistic, half)),
                1 - std::exp(LogChiSquareSurvival(statistic, half)), 1e-14)
        << statistic << " " << half;
  }
  // 1 - Q rounds to 0 in a double; its logarithm is that of
  // e^(-m) m^k / k! (1 + m / (k + 1) + ...), m = 0.0005, k = 400.
  const double tail = LogChiSquareLowerTail(1e-3, 400);
  EXPECT_NEAR(tail, -0.0005 + 400 * std::log(0.0005) - std::lgamma(401.0) + 0.0005 / 401, 1e-9);
  EXPECT_EQ(LogChiSquareLowerTail(0, 4), -Infinity);
  EXPECT_EQ(LogChiSquareLowerTail(Infinity, 4), 0);
}

TEST(CombineChiSquare, OneTokenGivesItsOwnProbabilityStretched) {
  // One token: H = Q(-2 ln f, 2) = f and S = 1 - f, so I = f.
  EXPECT_NEAR(Indicator({0.75}), 0.75, 1e-15);
  EXPECT_NEAR(Indicator({0.25}), 0.25, 1e-15);
  for (const double f : {0.9, 0.1, 0.99, 0.65, 0.0001}) {
    EXPECT_NEAR(Indicator({f}), Stretched(f), 1e-12) << f;
    EXPECT_NEAR(Indicator({f}) + Indicator({1 - f}), 1.0, 1e-15) << f;
  }
}

TEST(CombineChiSquare, SmallListsMatchValuesWorkedOutByHand) {
  const struct {
    std::vector<double> probabilities;
    double indicator;
  } cases[] = {
      // H = 0.81 (1 + ln(1/0.81)) = 0.9806840, S = 0.01 (1 + ln 100) = 0.0560517
      {{0.9, 0.9}, 0.9623161667528989},
      // H = 0.18 (1 + 1.7147984) = 0.4886637, S = 0.08 (1 + 2.5257286) = 0.2820583
      {{0.9, 0.2}, 0.6033027127559433},
      // Three identical tokens: m = -3 ln 0.8 = 0.6694306, H = 0.512 (1 + m + m²/2)
      // = 0.9694717; m = -3 ln 0.2 = 4.8283137, S = 0.008 (1 + m + m²/2) = 0.1398770
      {{0.8, 0.8, 0.8}, 0.9147973526245308},
      // Mirror images: H and S swap, I goes to 1 - I.
      {{0.2, 0.2, 0.2}, 1 - 0.9147973526245308},
      // Evidence as strong both ways: H = S, whatever its size.
      {{0.3, 0.7}, 0.5},
      {{0.01, 0.99, 0.01, 0.99}, 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Indicator(c.probabilities), Stretched(c.indicator), 1e-12) << Text(c.probabilities);
  }
}

TEST(CombineChiSquare, TokensNearOneHalfAreLeftOut) {
  EXPECT_EQ(Indicator({}), 0.5);
  EXPECT_EQ(Indicator({0.5, 0.5, 0.5}), 0.5);  // left out, or H = S when taken
  if (ChiSquareMinimumDeviation > 0) {
    const double near = 0.5 + ChiSquareMinimumDeviation / 2;
    // Well past the minimum deviation: 0.5 + d itself may round below it.
    const double far = 0.5 + 1.5 * ChiSquareMinimumDeviation;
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
  // I = 1 - S/2 - (1 - H)/2 rounds to 1; the score keeps it below.
  EXPECT_GT(Indicator(spam), 0.999);
  EXPECT_LT(Indicator(spam), 1.0);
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
      {{0.0, 1.0}, 0.5},  // both infinite: H = S = 0
      // One token keeps its probability: I = 1e-300, t = 1 - 2e-300.
      {{1e-300}, 0.5 - (0.25 + std::atan(std::log(0.5e300)) / (2 * std::numbers::pi))},
      // H = f1 f2 (1 - ln(f1 f2)) = 0.9948245; 1 - f1 rounds to 1.1e-16 and
      // S = 1.1e-17 (1 + 39.04) = 4.4e-16, which log1p keeps from vanishing.
      {{1 - 1e-16, 0.9}, Stretched(0.9974122320460216)},
      {{NaN, 0.9}, Indicator({0.9})},  // not a number: left out
      {{1.5}, 1.0},                    // outside [0, 1]: taken as its bound
      {{-0.5}, 0.0},
  };
  for (const auto& c : cases) {
    const double indicator = Indicator(c.probabilities);
    EXPECT_FALSE(std::isnan(indicator)) << Text(c.probabilities);
    EXPECT_NEAR(indicator, c.indicator, 1e-9) << Text(c.probabilities);
  }
}

}  // namespace
}  // namespace brenwick
