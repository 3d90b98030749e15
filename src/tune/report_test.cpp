#include "tune/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classifier/score_combination.h"
#include "operations/message_score.h"
#include "platform/fixed_text.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "settings/registry_access.h"
#include "test_support/memory_registry.h"
#include "text/leading_decimal.h"
#include "tune/binomial_interval.h"
#include "tune/candidate.h"
#include "tune/held_out_scores.h"
#include "tune/measures.h"

namespace brenwick {
namespace {

// Four candidates on ten spam and ten ham; at a limit of 50%, one ham in ten
// may be lost (1 of 10 reaches 44.50% at 95% confidence, 2 of 10 55.61%).
class ReportTest : public ::testing::Test {
 protected:
  // The scores must come in the order of candidates_, one for each. The limit is taken from
  // facts_, which Report also prints from, so the thresholds and the printed limit agree.
  void Measure(const std::vector<HeldOutScores>& scores) {
    measures_.clear();
    for (const HeldOutScores& one : scores) {
      measures_.push_back(MeasureCandidate(one, facts_.maxHamLoss));
    }
  }
  std::string Report() {
    StringSink out;
    PrintReport(out, candidates_, measures_, RankCandidates(measures_), facts_);
    return out.Take();
  }

  std::vector<Candidate> candidates_ = {
      {0, 2, 0.0005, 1, false},
      {1, 2, 0.0005, 1, false},
      {2, 2, 0.0005, 1, true},
      {2, 3, 0.05, 0, false},
  };
  ReportFacts facts_{5, 10, 10, 0.5, "brenwick-reg", DefaultSpamThreshold};
  std::vector<CandidateMeasures> measures_;
};

// Spam scores come first, ham second. With one ham allowed the threshold is 90: five spam reach it
// and one ham, 96, whereas going down to 60 would also lose the ham at 65. With no ham lost, just
// 99, 98 and 97 are caught, hence 30.00%. Of the 100 spam and ham pairs, 81 have the spam higher
// and one ties at 5, which counts half: AUC 0.8150.
const HeldOutScores Overlapping{{99, 98, 97, 95, 90, 60, 55, 40, 20, 5},
                                {0, 0, 1, 2, 5, 10, 30, 45, 65, 96}};
// At 50 nine spam are caught and one ham, 60, is lost; going down to 30 would lose the ham at 35
// too.
const HeldOutScores Apart{{100, 99.5, 99, 98, 97, 96, 92, 70, 50, 30},
                          {0, 0, 0, 0.5, 1, 3, 8, 12, 35, 60}};
const HeldOutScores Poor{{80, 70, 60, 50, 45, 40, 35, 30, 20, 10},
                         {75, 65, 55, 45, 35, 25, 15, 5, 1, 0}};

// The whole text, line for line as the administrator reads it. Ten ham are
// too few for the standard limits: even 0 of 10 lost reaches 30.85%.
// clang-format off
TEST_F(ReportTest, RanksRecommendsAndSaysHowToApply) {
  Measure({Poor, Overlapping, Overlapping, Apart});
  EXPECT_EQ(Report(),
            "5-fold cross-validation of 4 settings: 10 spam and 10 ham messages held out.\n"
            "Ham loss limit: 50%.\n"
            "\n"
            "                                       Spam caught, ham lost at most           At the limit\n"
            " Rank  Mode  Min count  Significance  HTML    0.1%!    0.5%!      1%!     @50%    Threshold     AUC\n"
            "   1      2          3          0.05     0  80.00%   80.00%   80.00%    90.00%    50.000000  0.9700\n"
            "   2      1          2        0.0005     1  30.00%   30.00%   30.00%    50.00%    90.000000  0.8150\n"
            "   3*     2          2        0.0005     1  30.00%   30.00%   30.00%    50.00%    90.000000  0.8150\n"
            "   4      0          2        0.0005     1  10.00%   10.00%   10.00%    20.00%    70.000000  0.6400\n"
            "* the registry's current settings\n"
            "Ham lost at most a limit: the upper end of its 95% confidence interval is within it.\n"
            "! Even 0 of 10 ham lost is not within the limit: the threshold lies just above the highest ham.\n"
            "\n"
            "Held-out messages by band of spam percentage, as brenwick -v counts them:\n"
            "           Recommended (rank 1)        Current (rank 3)\n"
            "Band            Spam        Ham         Spam        Ham\n"
            "0-9%               0          7            1          5\n"
            "10-19%             0          1            0          1\n"
            "20-29%             0          0            1          0\n"
            "30-39%             1          1            0          1\n"
            "40-49%             0          0            1          1\n"
            "50-59%             1          0            1          0\n"
            "60-69%             0          1            1          1\n"
            "70-79%             1          0            0          0\n"
            "80-89%             0          0            0          0\n"
            "90-100%            7          0            5          1\n"
            "\n"
            "At each limit: threshold, spam caught, and ham lost with its 95% confidence interval:\n"
            "                                  Recommended (rank 1)                             Current (rank 3)\n"
            "Limit         Threshold     Spam              Ham lost     Threshold     Spam              Ham lost\n"
            "0.1%!         60.000001   80.00%   0.00% (0.00-30.85%)     96.000001   30.00%   0.00% (0.00-30.85%)\n"
            "0.5%!         60.000001   80.00%   0.00% (0.00-30.85%)     96.000001   30.00%   0.00% (0.00-30.85%)\n"
            "1%!           60.000001   80.00%   0.00% (0.00-30.85%)     96.000001   30.00%   0.00% (0.00-30.85%)\n"
            "@50%          50.000000   90.00%  10.00% (0.25-44.51%)     90.000000   50.00%  10.00% (0.25-44.51%)\n"
            "\n"
            "Recommended: mode 2, min count 3, significance 0.05, HTML 0. To apply them:\n"
            "brenwick-reg add \"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER\" /v \"Bayesian Calculation Mode\" /t REG_DWORD /d 2 /f\n"
            "brenwick-reg add \"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER\" /v \"Bayesian Minimum Token Count\" /t REG_DWORD /d 3 /f\n"
            "brenwick-reg add \"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER\" /v \"Bayesian Purge Significance\" /t REG_SZ /d \"0.05\" /f\n"
            "brenwick-reg add \"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER\" /v \"Bayesian Process HTML\" /t REG_DWORD /d 0 /f\n"
            "brenwick-reg add \"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER\" /v \"Bayesian Spam Threshold\" /t REG_SZ /d \"50.000000\" /f\n"
            "Mark as spam at or above 50.000000%. On the held-out mail that catches 9 of 10 spam\n"
            "(90.00%) and loses 1 of 10 ham: 10.00% (0.25-44.51%), within the limit of 50%.\n");
}
// clang-format on

// The end of the report when the current settings rank first: whether the
// threshold still needs setting depends on the one the registry holds; one
// above 100, which the filter does not take, is never set.
TEST_F(ReportTest, WhenTheCurrentSettingsWinOnlyTheThresholdMayNeedSetting) {
  const std::string mark =
      "Mark as spam at or above 50.000000%. On the held-out mail that catches 9 of 10 spam\n"
      "(90.00%) and loses 1 of 10 ham: 10.00% (0.25-44.51%), within the limit of 50%.\n";
  const struct {
    double currentThreshold;
    std::string end;
  } cases[] = {
      {90.0,
       "Recommended: the registry's current settings, with a new threshold. To apply it:\n"
       "brenwick-reg add "
       "\"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER\" /v "
       "\"Bayesian Spam Threshold\" /t REG_SZ /d \"50.000000\" /f\n" +
           mark},
      {50.0, "Recommended: the registry's current settings; nothing needs changing.\n" + mark},
  };
  for (const auto& c : cases) {
    facts_.currentThreshold = c.currentThreshold;
    Measure({Poor, Overlapping, Apart, Overlapping});
    const std::string report = Report();
    EXPECT_NE(report.find("   1*     2          2        0.0005     1"), std::string::npos);
    EXPECT_NE(report.find("          Recommended (rank 1)*\n"
                          "Band            Spam        Ham\n"
                          "0-9%               0          7\n"),
              std::string::npos);
    EXPECT_NE(report.find("                                 Recommended (rank 1)*\n"
                          "Limit         Threshold     Spam              Ham lost\n"),
              std::string::npos);
    EXPECT_EQ(report.find(" add "
                          "\"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filter"
                          "s\\MTAFILTER\" /v \"Bayesian Calculation Mode\""),
              std::string::npos);
    ASSERT_GE(report.size(), c.end.size());
    EXPECT_EQ(report.substr(report.size() - c.end.size()), c.end) << c.currentThreshold;
  }
}

// Ham at 100%: a threshold that loses none lies above 100, where the filter
// reads no threshold, and three ham vouch for no limit below 70.76%.
TEST_F(ReportTest, AThresholdAbove100IsNotSet) {
  facts_.maxHamLoss = 0.005;
  const HeldOutScores low{{100, 10, 5}, {100, 50, 20}};
  Measure({low, low, {{100, 100, 90}, {100, 50, 20}}, low});
  const std::string report = Report();
  const std::string end =
      "Recommended: the registry's current settings; nothing needs changing.\n"
      "The filter takes no threshold above 100, so \"Bayesian Spam Threshold\" stays as it is.\n"
      "Mark as spam at or above 100.000001%. On the held-out mail that catches 0 of 3 spam\n"
      "(0.00%) and loses 0 of 3 ham: 0.00% (0.00-70.76%), not within the limit of 0.5%. Too little "
      "ham\n"
      "was held out to vouch for the limit, so the threshold lies just above the highest ham.\n";
  ASSERT_GE(report.size(), end.size());
  EXPECT_EQ(report.substr(report.size() - end.size()), end);
  EXPECT_EQ(report.find(" add "), std::string::npos);
}

// Mode 3's spam percentage as the result text writes it, read back: percent
// rounded to ChiSquarePercentageDecimals decimals.
double ChiSquarePercentage(double percent) {
  return SpamPercentage(percent / 100, CombinationMethod::ChiSquare);
}

// The highest ham a hair above the next, both within one millionth of a
// point: at the limit of 50% the threshold is the highest.
const HeldOutScores CloseHam{{99.9, 99, 98, 97, 95, 90, 80, 70, 60, 50},
                             {ChiSquarePercentage(46.2200512346), ChiSquarePercentage(46.220051),
                              30, 20, 10, 5, 4, 3, 2, 1}};
// A spam between the two highest ham: at the limit of 50% the threshold is
// that spam, which six decimals would round up.
const HeldOutScores SpamBetweenHam{
    {99, 98, 97, 95, 90, 80, 70, 60, ChiSquarePercentage(46.2200517), 40},
    {50, ChiSquarePercentage(46.220051), 30, 20, 10, 5, 4, 3, 2, 1}};

// A chi-square candidate's thresholds carry its percentages' decimals in
// every place the report writes one, the threshold columns widened to hold
// them; the other modes' keep six.
// clang-format off
TEST_F(ReportTest, ChiSquareThresholdsKeepTheirDigits) {
  if (MethodOfMode(3) != CombinationMethod::ChiSquare) GTEST_SKIP() << "mode 3 is weighted here";
  candidates_ = {{3, 2, 0.0005, 1, false}, {2, 2, 0.0005, 1, true}};
  Measure({CloseHam, Overlapping});
  const std::string report = Report();
  const std::string expected[] = {
      "                                       Spam caught, ham lost at most              At the limit\n"
      " Rank  Mode  Min count  Significance  HTML    0.1%!    0.5%!      1%!     @50%       Threshold     AUC\n"
      "   1      3          2        0.0005     1 100.00%  100.00%  100.00%   100.00%   46.2200512346  1.0000\n"
      "   2*     2          2        0.0005     1  30.00%   30.00%   30.00%    50.00%       90.000000  0.8150\n",
      "                                     Recommended (rank 1)                                Current (rank 2)\n"
      "Limit            Threshold     Spam              Ham lost        Threshold     Spam              Ham lost\n"
      "0.1%!        46.2200522346  100.00%   0.00% (0.00-30.85%)        96.000001   30.00%   0.00% (0.00-30.85%)\n"
      "0.5%!        46.2200522346  100.00%   0.00% (0.00-30.85%)        96.000001   30.00%   0.00% (0.00-30.85%)\n"
      "1%!          46.2200522346  100.00%   0.00% (0.00-30.85%)        96.000001   30.00%   0.00% (0.00-30.85%)\n"
      "@50%         46.2200512346  100.00%  10.00% (0.25-44.51%)        90.000000   50.00%  10.00% (0.25-44.51%)\n",
      "brenwick-reg add \"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER\" /v \"Bayesian Spam Threshold\" /t REG_SZ /d \"46.2200512346\" /f\n"
      "Mark as spam at or above 46.2200512346%. On the held-out mail that catches 10 of 10 spam\n"
      "(100.00%) and loses 1 of 10 ham: 10.00% (0.25-44.51%), within the limit of 50%.\n",
  };
  for (const std::string& part : expected) EXPECT_NE(report.find(part), std::string::npos) << part;
}
// clang-format on

// Messages at or above threshold.
size_t Flagged(const std::vector<double>& percentages, double threshold) {
  size_t flagged = 0;
  for (const double percentage : percentages) flagged += percentage >= threshold ? 1 : 0;
  return flagged;
}

// The threshold the report tells the administrator to set, taken as the
// filters take it (read from the registry, then SP >= threshold: IsSpam),
// flags exactly the held-out messages the measures counted. It is the SP of
// the message at it: a ham there is lost and a spam there caught, while a ham
// a hair below is kept. Written with six decimals, each case's threshold
// would flag one message more or fewer.
TEST_F(ReportTest, AChiSquareThresholdFlagsWhatTheMeasuresCounted) {
  if (MethodOfMode(3) != CombinationMethod::ChiSquare) GTEST_SKIP() << "mode 3 is weighted here";
  const struct {
    const char* name;
    HeldOutScores scores;
    const char* threshold;  // the SP text of the message at it
    double atThreshold;     // that message's percentage
    size_t hamLost;
    size_t spamCaught;
  } cases[] = {
      {"a ham at the threshold, one kept below it", CloseHam, "46.2200512346", CloseHam.ham[0], 1,
       10},
      {"a spam at the threshold, a ham kept below it", SpamBetweenHam, "46.2200517000",
       SpamBetweenHam.spam[8], 1, 9},
  };
  for (const auto& c : cases) {
    candidates_ = {{3, 2, 0.0005, 1, false}};
    Measure({c.scores});
    const Catch& atLimit = measures_[0].atLimit;
    EXPECT_EQ(atLimit.hamLost, c.hamLost) << c.name;
    EXPECT_EQ(atLimit.spamCaught, c.spamCaught) << c.name;

    // The threshold as the report says to set it, and as the filters read it.
    const std::string report = Report();
    const std::string lead = "Mark as spam at or above ";
    const size_t at = report.find(lead);
    ASSERT_NE(at, std::string::npos) << c.name;
    const std::string printed =
        report.substr(at + lead.size(), report.find('%', at) - at - lead.size());
    EXPECT_EQ(printed, c.threshold) << c.name;
    EXPECT_NE(report.find("/t REG_SZ /d \"" + printed + "\" /f\n"), std::string::npos) << c.name;
    testing_support::MemoryRegistry registry;
    registry.Store(FilterKeyPath, SpamThresholdValue, RegistryType::String, printed + '\0');
    const double threshold = ReadSpamThreshold(registry);
    EXPECT_EQ(threshold, c.atThreshold) << c.name;
    EXPECT_EQ(Flagged(c.scores.ham, threshold), atLimit.hamLost) << c.name;
    EXPECT_EQ(Flagged(c.scores.spam, threshold), atLimit.spamCaught) << c.name;

    const double sixDecimals = ParseLeadingDecimal(FixedText(atLimit.threshold).c_str());
    EXPECT_NE(Flagged(c.scores.ham, sixDecimals) + Flagged(c.scores.spam, sixDecimals),
              atLimit.hamLost + atLimit.spamCaught)
        << c.name;
  }
}

TEST_F(ReportTest, WithNoCandidateSaysSo) {
  candidates_.clear();
  EXPECT_EQ(Report(),
            "5-fold cross-validation of 0 settings: 10 spam and 10 ham messages held out.\n"
            "Ham loss limit: 50%.\n"
            "No settings were measured.\n");
}

TEST(PercentText, DropsTrailingZeros) {
  const struct {
    double share;
    const char* text;
  } cases[] = {{0.005, "0.5%"}, {0.01, "1%"}, {0.001, "0.1%"},      {0.0001, "0.01%"},
               {0, "0%"},       {1, "100%"},  {1.0 / 3, "33.333%"}, {0.025, "2.5%"}};
  for (const auto& c : cases) EXPECT_EQ(PercentText(c.share), c.text) << c.share;
}

// The interval is widened to whole hundredths of a percentage point, never
// narrowed; an end already on one stays.
TEST(ShareWithIntervalText, RoundsTheIntervalOutwards) {
  const struct {
    double share;
    ShareInterval interval;
    const char* text;
  } cases[] = {
      // 5 of 2500: 0.0650% to 0.4661%.
      {0.002, {0.0006497034712, 0.004661110898}, "0.20% (0.06-0.47%)"},
      // 12 of 2500: 0.2483% to 0.8370%.
      {0.0048, {0.002482615296, 0.008369607344}, "0.48% (0.24-0.84%)"},
      // 0 of 2500: up to 0.1474%.
      {0, {0, 0.00147446369}, "0.00% (0.00-0.15%)"},
      // 1 of 10: 0.2529% to 44.5016%.
      {0.1, {0.0025285785, 0.445016117}, "10.00% (0.25-44.51%)"},
      // 10 of 10: from 69.1503%.
      {1, {0.6915028922, 1}, "100.00% (69.15-100.00%)"},
      {0.005, {0.005, 0.005}, "0.50% (0.50-0.50%)"},
      {0.0123, {0.0123, 0.0123}, "1.23% (1.23-1.23%)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShareWithIntervalText(c.share, c.interval), c.text) << c.text;
  }
}

// The registry's text must read back as the very value measured.
TEST(SignificanceText, IsTheShortestDecimalThatReadsBackExactly) {
  // 0.1 + 0.2 is a different double from 0.3 and needs all 17 digits, while 1e-7 must come out
  // without an exponent.
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.0005, "0.0005"},
               {0, "0"},
               {0.05, "0.05"},
               {1e-7, "0.0000001"},
               {0.1 + 0.2, "0.30000000000000004"},
               {123.5, "123.5"}};
  for (const auto& c : cases) {
    const std::string text = SignificanceText(c.value);
    EXPECT_EQ(text, c.text);
    // The comparison is exact on purpose; a tolerance would hide a lost last digit.
    EXPECT_EQ(ParseLeadingDecimal(text.c_str()), c.value) << text;
  }
  // Without an exponent this text has 299 zeros after the point, so just the way back is checked.
  EXPECT_EQ(ParseLeadingDecimal(SignificanceText(1e-300).c_str()), 1e-300);
}

}  // namespace
}  // namespace brenwick
