/*
 * Checks the verdict headers from the name match up to the composed fields, mostly with tables of
 * cases that sit on or just beside a limit. The name, verdict and threshold functions are tested
 * by themselves first; the last test then runs them together through ComposeVerdictHeaders, with
 * scores that ScoreOf builds from text. The tests share no state and can run in any order.
 */
#include "filter/verdict_headers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "filter/score_test_support.h"
#include "operations/message_score.h"

namespace brenwick {
namespace {

TEST(IsVerdictHeaderName, MatchesOurThreeNamesWholeInAnyCase) {
  // The near misses are one letter too many, one too few, a leading space and a trailing byte
  // outside ASCII.
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {"X-Brenwick-Score", true}, {"x-brenwick-score", true}, {"X-SPAM-STATUS", true},
      {"x-Spam-Flag", true},      {"X-Spam-Flagged", false},  {"X-Spam-Fla", false},
      {"X-Spam-Level", false},    {"X-Spam", false},          {"", false},
      {" X-Spam-Flag", false},    {"X-Spam-Flag\xff", false}, {"Subject", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsVerdictHeaderName(c.name), c.ours) << c.name;
}

TEST(VerdictOf, RejectedFromRejectAtElseSpamFromTheThreshold) {
  const struct {
    double percentage;
    std::optional<double> rejectAt;
    Verdict verdict;
  } cases[] = {
      {89.999999, std::nullopt, Verdict::Ham},
      {90, std::nullopt, Verdict::Spam},
      {100, std::nullopt, Verdict::Spam},
      {98.9, 99.0, Verdict::Spam},
      {99, 99.0, Verdict::Rejected},
      {50, 40.0, Verdict::Rejected},
      {0, 0.0, Verdict::Rejected},
      {0, std::nullopt, Verdict::Ham},
      // No number is ham, --reject-at or not.
      {std::nan(""), std::nullopt, Verdict::Ham},
      {std::nan(""), 0.0, Verdict::Ham},
  };
  // The threshold is 90 throughout, so the row with 50 and a reject limit of 40 shows a rejection
  // below the spam threshold.
  for (const auto& c : cases) {
    EXPECT_EQ(VerdictOf(c.percentage, 90, c.rejectAt), c.verdict) << c.percentage;
  }
}

TEST(ThresholdText, IsTheShortestFixedDecimalThatReadsBack) {
  const struct {
    double threshold;
    const char* text;
  } cases[] = {
      {90, "90"},         {97.5, "97.5"},     {0, "0"},         {100, "100"},
      {0.0005, "0.0005"}, {33.333, "33.333"}, {99.99, "99.99"}, {1e-7, "0.0000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(ThresholdText(c.threshold), c.text) << c.text;
  // Steps through 0 to 100 by hundredths: 9750 becomes 97.5 and must print as "97.5". ASSERT ends
  // the test at the first bad value instead of reporting up to 10001 of them.
  for (int hundredths = 0; hundredths <= 10000; ++hundredths) {
    const double threshold = hundredths / 100.0;
    const std::string text = ThresholdText(threshold);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), threshold) << text;
    ASSERT_EQ(text.find('e'), std::string::npos) << text;
    // A last zero is wrong only after a decimal point: "90" passes, "97.50" would not.
    ASSERT_TRUE(text.find('.') == std::string::npos || text.back() != '0') << text;
  }
}

TEST(ComposeVerdictHeaders, FlagsSpamFromTheThresholdOn) {
  const struct {
    const char* percentage;
    double threshold;
    std::vector<HeaderField> fields;
  } cases[] = {
      {"99.000000",
       90,
       {{"X-Brenwick-Score", "99.000000"},
        {"X-Spam-Status", "Yes, score=99.000000 required=90"},
        {"X-Spam-Flag", "YES"}}},
      {"97.500000",
       97.5,
       {{"X-Brenwick-Score", "97.500000"},
        {"X-Spam-Status", "Yes, score=97.500000 required=97.5"},
        {"X-Spam-Flag", "YES"}}},
      {"97.499992",
       97.5,
       {{"X-Brenwick-Score", "97.499992"}, {"X-Spam-Status", "No, score=97.499992 required=97.5"}}},
      {"0.000000",
       0,
       {{"X-Brenwick-Score", "0.000000"},
        {"X-Spam-Status", "Yes, score=0.000000 required=0"},
        {"X-Spam-Flag", "YES"}}},
      {"nan", 50, {{"X-Brenwick-Score", "nan"}, {"X-Spam-Status", "No, score=nan required=50"}}},
  };
  for (const auto& c : cases) {
    // ScoreOf reads the number back from the text, so "97.499992" is compared as a number with
    // 97.5 and stays ham, and "nan" becomes a NaN.
    const std::vector<HeaderField> fields =
        ComposeVerdictHeaders(ScoreOf(c.percentage), c.threshold);
    // Stops here when the counts differ, since the loop below indexes both lists by the size of
    // one.
    ASSERT_EQ(fields.size(), c.fields.size()) << c.percentage;
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i].name, c.fields[i].name) << c.percentage;
      EXPECT_EQ(fields[i].value, c.fields[i].value) << c.percentage;
    }
  }
}

}  // namespace
}  // namespace brenwick
