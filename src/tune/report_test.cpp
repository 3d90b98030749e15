/*
 * Runs hand-made held-out scores through the measuring and ranking code and compares the printed
 * report with literal text. The fixture holds the candidates, their measures and the run facts as
 * shared state: Measure fills measures_, then Report ranks them and collects the output of
 * PrintReport in a string. Scores belong to the candidate at the same position, so the order given
 * to Measure decides which settings win. The percentage and significance texts are also tested on
 * their own, the latter by reading them back.
 */
#include "tune/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/output_sink.h"
#include "text/leading_decimal.h"
#include "tune/candidate.h"
#include "tune/held_out_scores.h"
#include "tune/measures.h"

namespace brenwick {
namespace {

// Four candidates on ten spam and ten ham; one ham in ten may be lost.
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

  // The values are mode, minimum count, significance, HTML and whether these are the current
  // settings; the third entry alone is current.
  std::vector<Candidate> candidates_ = {
      {0, 2, 0.0005, 1, false},
      {1, 2, 0.0005, 1, false},
      {2, 2, 0.0005, 1, true},
      {2, 3, 0.05, 0, false},
  };
  ReportFacts facts_{5, 10, 10, 0.1, "brenwick-reg"};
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

// The whole text, line for line as the administrator reads it.
// clang-format off
TEST_F(ReportTest, RanksRecommendsAndSaysHowToApply) {
  // The two equal score sets tie, and the expected table keeps them in candidate order, which puts
  // the current settings at rank 3.
  Measure({Poor, Overlapping, Overlapping, Apart});
  // A tenth of a percent up to one percent of ten ham is less than one message, so those three
  // columns agree in each row. The recommended mode equals the current one, yet a command is
  // expected for it too.
  EXPECT_EQ(Report(),
            "5-fold cross-validation of 4 settings: 10 spam and 10 ham messages held out.\n"
            "Ham loss limit: 10%.\n"
            "\n"
            "                                              Spam caught at ham lost          At the limit\n"
            " Rank  Mode  Min count  Significance  HTML     0.1%     0.5%       1%      @10%   Threshold     AUC\n"
            "   1      2          3          0.05     0   80.00%   80.00%   80.00%    90.00%   50.000000  0.9700\n"
            "   2      1          2        0.0005     1   30.00%   30.00%   30.00%    50.00%   90.000000  0.8150\n"
            "   3*     2          2        0.0005     1   30.00%   30.00%   30.00%    50.00%   90.000000  0.8150\n"
            "   4      0          2        0.0005     1   10.00%   10.00%   10.00%    20.00%   70.000000  0.6400\n"
            "* the registry's current settings\n"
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
            "Recommended: mode 2, min count 3, significance 0.05, HTML 0. To apply them:\n"
            "brenwick-reg add \"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER\" /v \"Bayesian Calculation Mode\" /t REG_DWORD /d 2 /f\n"
            "brenwick-reg add \"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER\" /v \"Bayesian Minimum Token Count\" /t REG_DWORD /d 3 /f\n"
            "brenwick-reg add \"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER\" /v \"Bayesian Purge Significance\" /t REG_SZ /d \"0.05\" /f\n"
            "brenwick-reg add \"HKLM\\SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER\" /v \"Bayesian Process HTML\" /t REG_DWORD /d 0 /f\n"
            "Mark as spam at or above 50.000000%. On the held-out mail that catches 9 of 10 spam\n"
            "(90.00%) and loses 1 of 10 ham (10.00%; the limit is 10%).\n");
}
// clang-format on

TEST_F(ReportTest, WhenTheCurrentSettingsWinNothingNeedsChanging) {
  // The best scores now go to the third candidate, the current one.
  Measure({Poor, Overlapping, Apart, Overlapping});
  const std::string report = Report();
  EXPECT_NE(report.find("   1*     2          2        0.0005     1"), std::string::npos);
  // With the winner and the current settings being the same, the band table has a single pair of
  // columns.
  EXPECT_NE(report.find("          Recommended (rank 1)*\n"
                        "Band            Spam        Ham\n"
                        "0-9%               0          7\n"),
            std::string::npos);
  // Each apply command contains this word between spaces, so its absence shows that none was
  // printed.
  EXPECT_EQ(report.find(" add "), std::string::npos);
  const std::string end =
      "Recommended: the registry's current settings; nothing needs changing.\n"
      "Mark as spam at or above 50.000000%. On the held-out mail that catches 9 of 10 spam\n"
      "(90.00%) and loses 1 of 10 ham (10.00%; the limit is 10%).\n";
  // The sizes are unsigned: with a report shorter than the expected end, the subtraction below
  // would wrap and substr would throw.
  ASSERT_GE(report.size(), end.size());
  EXPECT_EQ(report.substr(report.size() - end.size()), end);
}

TEST_F(ReportTest, WithNoCandidateSaysSo) {
  // Measure is not called, so the measures and the ranking are empty as well; the message counts
  // still come from facts_.
  candidates_.clear();
  EXPECT_EQ(Report(),
            "5-fold cross-validation of 0 settings: 10 spam and 10 ham messages held out.\n"
            "Ham loss limit: 10%.\n"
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
