#include "tune/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "classifier/score_combination.h"
#include "operations/message_score.h"
#include "platform/fixed_text.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "settings/registry_access.h"
#include "text/leading_decimal.h"
#include "tune/binomial_interval.h"
#include "tune/candidate.h"
#include "tune/measures.h"

namespace brenwick {
namespace {

// Room for the shortest fixed text of any purge significance a registry text
// would hold; larger magnitudes fall back to the exponent form.
constexpr size_t SignificanceTextSize = 512;
// The bands' span in whole percentage points; the top band takes in 100.
constexpr int32_t MaximumPercentage = 100;
// Ten bands make this 10. The band labels rely on the division leaving no remainder.
constexpr int32_t BandWidth = MaximumPercentage / VerifyBandCount;

// A threshold column's width while every threshold is written with six
// decimals; one of chi-square's, written with more, widens its table.
constexpr int ThresholdWidth = 10;

// The ranked table, every column right-aligned; 99 columns wide with
// thresholds of ThresholdWidth. The header's first line spans the catches and
// the threshold (the span past the standard limits: the limit's catch, its
// mark and the threshold). Each catch's column is followed by a column of its
// own for the header's mark of a limit that no threshold is within (the same
// for every row: every candidate held out the same ham).
constexpr int AtLimitSpanWidth = 23;
constexpr const char* TableSpanFormat = "%68s%*s\n";
constexpr const char* TableHeaderFormat =
    "%5s  %4s  %9s  %12s  %4s %7s%-1s %7s%-1s %7s%-1s %8s%-1s  %*s  %6s\n";
constexpr const char* TableRowFormat =
    "%4zu%-1s  %4d  %9d  %12s  %4d %7s  %7s  %7s  %8s   %*s  %6.4f\n";
// Marks the current settings' row, and is the footnote's key.
constexpr char CurrentMark[] = "*";
// Marks a limit that not even a threshold losing no ham is within.
constexpr char BeyondReachMark[] = "!";

// The catches of one or two candidates at each limit: a limit label, then the
// threshold, the spam caught and the ham lost with its interval per candidate;
// 99 columns wide while the ham lost's text ("0.20% (0.07-0.47%)") fits 20
// and the thresholds ThresholdWidth. A set's title spans its three columns.
constexpr const char* LimitLabelFormat = "%-9s";
constexpr int LimitSetSpanWidth = 41;
constexpr const char* LimitSetTitleFormat = "    %*s";
constexpr const char* LimitHeaderFormat = "    %*s  %7s  %20s";
// Percentage points the interval's ends are rounded to, outwards.
constexpr double IntervalStep = 0.01;
// Keeps an end already on a step (0.5% as 0.49999999999) from moving a step.
constexpr double IntervalSlack = 1e-9;

// The bands of one or two candidates: a band label, then spam and ham per candidate.
constexpr const char* BandLabelFormat = "%-7s";
// Title, header and counts each take 24 columns per candidate, so the sets line up side by side.
// The longest recommended title, with its mark, has 21 characters and fits the 22.
constexpr const char* BandSetTitleFormat = "  %22s";
constexpr const char* BandHeaderFormat = "  %11s%11s";
constexpr const char* BandCountsFormat = "  %11zu%11zu";

// 2 spam caught of 3 give 66.67%.
std::string CaughtText(const Catch& result) {
  return FormatText("%.2f%%", 100.0 * result.caughtShare);
}

// The width of a threshold column holding these texts: ThresholdWidth, or
// the longest text's where it is longer.
int ThresholdColumnWidth(const std::vector<std::string>& thresholds) {
  size_t width = ThresholdWidth;
  for (const std::string& text : thresholds) width = std::max(width, text.size());
  return static_cast<int>(width);
}

// The label of a band of BandOf: "0-9%" ... "90-100%".
std::string BandText(int32_t band) {
  // A band ends one point below the next one's start, so with a width of 10 band 3 reads 30-39%.
  // The last would end at 99 by that rule and is set to 100 instead.
  const int32_t top = band + 1 == VerifyBandCount ? MaximumPercentage : (band + 1) * BandWidth - 1;
  return FormatText("%d-%d%%", band * BandWidth, top);
}

// The catches of a candidate: the standard limits', then the administrator's.
std::array<const Catch*, StandardHamLossLimits.size() + 1> CatchesOf(
    const CandidateMeasures& measured) {
  return {&measured.standard[0], &measured.standard[1], &measured.standard[2], &measured.atLimit};
}

// The labels of CatchesOf's limits ("0.1%", ..., "@0.5%"), each followed by
// BeyondReachMark where some candidate's catch there is not within it.
struct LimitLabels {
  std::array<std::string, StandardHamLossLimits.size() + 1> text;
  std::array<const char*, StandardHamLossLimits.size() + 1> mark{};
  bool anyMarked = false;
};

LimitLabels LabelLimits(const std::vector<CandidateMeasures>& measures, const ReportFacts& facts) {
  LimitLabels labels;
  for (size_t i = 0; i < StandardHamLossLimits.size(); ++i) {
    labels.text[i] = PercentText(StandardHamLossLimits[i]);
  }
  // Joined from a named string: GCC 12 at -O3 takes "@" + a temporary for an
  // overlapping copy (-Wrestrict, GCC bug 105329).
  const std::string maxHamLoss = PercentText(facts.maxHamLoss);
  labels.text.back() = "@" + maxHamLoss;
  for (size_t i = 0; i < labels.mark.size(); ++i) {
    bool beyond = false;
    for (const CandidateMeasures& measured : measures) {
      beyond = beyond || !CatchesOf(measured)[i]->withinLimit;
    }
    labels.mark[i] = beyond ? BeyondReachMark : "";
    labels.anyMarked = labels.anyMarked || beyond;
  }
  return labels;
}

void PrintHeading(OutputSink& out, const std::vector<Candidate>& candidates,
                  const ReportFacts& facts) {
  out.Print("%d-fold cross-validation of %zu settings: %zu spam and %zu ham messages held out.\n",
            facts.folds, candidates.size(), facts.spamMessages, facts.hamMessages);
  out.Print("Ham loss limit: %s.\n", PercentText(facts.maxHamLoss).c_str());
}

void PrintRankedTable(OutputSink& out, const std::vector<Candidate>& candidates,
                      const std::vector<CandidateMeasures>& measures,
                      const std::vector<size_t>& ranking, const ReportFacts& facts) {
  const LimitLabels limits = LabelLimits(measures, facts);
  std::vector<std::string> thresholds;
  for (const size_t index : ranking) {
    thresholds.push_back(
        SpamThresholdText(measures[index].atLimit.threshold, candidates[index].calculationMode));
  }
  const int width = ThresholdColumnWidth(thresholds);
  out.Print(TableSpanFormat, "Spam caught, ham lost at most",
            AtLimitSpanWidth + width - ThresholdWidth, "At the limit");
  out.Print(TableHeaderFormat, "Rank", "Mode", "Min count", "Significance", "HTML",
            limits.text[0].c_str(), limits.mark[0], limits.text[1].c_str(), limits.mark[1],
            limits.text[2].c_str(), limits.mark[2], limits.text[3].c_str(), limits.mark[3], width,
            "Threshold", "AUC");
  bool currentShown = false;
  for (size_t rank = 0; rank < ranking.size(); ++rank) {
    const Candidate& candidate = candidates[ranking[rank]];
    const CandidateMeasures& measured = measures[ranking[rank]];
    currentShown = currentShown || candidate.current;
    out.Print(TableRowFormat, rank + 1, candidate.current ? CurrentMark : "",
              candidate.calculationMode, candidate.minimumTokenCount,
              SignificanceText(candidate.purgeSignificance).c_str(), candidate.processHtml,
              CaughtText(measured.standard[0]).c_str(), CaughtText(measured.standard[1]).c_str(),
              CaughtText(measured.standard[2]).c_str(), CaughtText(measured.atLimit).c_str(), width,
              thresholds[rank].c_str(), measured.areaUnderCurve);
  }
  if (currentShown) out.Print("%s the registry's current settings\n", CurrentMark);
  out.PrintText(
      "Ham lost at most a limit: the upper end of its 95% confidence interval is within it.\n");
  if (limits.anyMarked) {
    out.Print(
        "%s Even 0 of %zu ham lost is not within the limit: the threshold lies just above the "
        "highest ham.\n",
        BeyondReachMark, facts.hamMessages);
  }
}

// The recommended settings (rank 0) and the current ones when they rank
// lower: the two the administrator chooses between.
std::vector<size_t> ShownRanks(const std::vector<Candidate>& candidates,
                               const std::vector<size_t>& ranking) {
  std::vector<size_t> shown{0};
  for (size_t rank = 1; rank < ranking.size(); ++rank) {
    if (candidates[ranking[rank]].current) shown.push_back(rank);
  }
  return shown;
}

// The title of a set of columns of ShownRanks; the recommended settings'
// carries the table's mark when they are the current ones.
std::string SetTitle(const std::vector<Candidate>& candidates, const std::vector<size_t>& ranking,
                     size_t rank) {
  if (rank != 0) return FormatText("Current (rank %zu)", rank + 1);
  return FormatText("Recommended (rank 1)%s", candidates[ranking[0]].current ? CurrentMark : "");
}

// The threshold, spam caught and ham lost of the shown candidates at every
// limit: what each limit would cost and catch.
void PrintLimits(OutputSink& out, const std::vector<Candidate>& candidates,
                 const std::vector<CandidateMeasures>& measures, const std::vector<size_t>& ranking,
                 const ReportFacts& facts) {
  const std::vector<size_t> shown = ShownRanks(candidates, ranking);
  const LimitLabels limits = LabelLimits(measures, facts);
  // thresholds[limit * shown.size() + set]
  std::vector<std::string> thresholds;
  for (size_t limit = 0; limit < limits.text.size(); ++limit) {
    for (const size_t rank : shown) {
      thresholds.push_back(SpamThresholdText(CatchesOf(measures[ranking[rank]])[limit]->threshold,
                                             candidates[ranking[rank]].calculationMode));
    }
  }
  const int width = ThresholdColumnWidth(thresholds);
  out.PrintText(
      "At each limit: threshold, spam caught, and ham lost with its 95% confidence interval:\n");
  out.Print(LimitLabelFormat, "");
  for (const size_t rank : shown) {
    out.Print(LimitSetTitleFormat, LimitSetSpanWidth + width - ThresholdWidth,
              SetTitle(candidates, ranking, rank).c_str());
  }
  out.PrintText("\n");
  out.Print(LimitLabelFormat, "Limit");
  for (size_t i = 0; i < shown.size(); ++i) {
    out.Print(LimitHeaderFormat, width, "Threshold", "Spam", "Ham lost");
  }
  out.PrintText("\n");
  for (size_t limit = 0; limit < limits.text.size(); ++limit) {
    out.Print(LimitLabelFormat, (limits.text[limit] + limits.mark[limit]).c_str());
    for (size_t set = 0; set < shown.size(); ++set) {
      const CandidateMeasures& measured = measures[ranking[shown[set]]];
      const Catch& result = *CatchesOf(measured)[limit];
      out.Print(
          LimitHeaderFormat, width, thresholds[limit * shown.size() + set].c_str(),
          CaughtText(result).c_str(),
          ShareWithIntervalText(ShareOf(result.hamLost, measured.hamCount), result.hamLostInterval)
              .c_str());
    }
    out.PrintText("\n");
  }
}

// The bands of the recommended settings, and of the current ones beside them
// when they differ: every candidate's would not fit the width, and these two
// are the choice the administrator makes.
void PrintBands(OutputSink& out, const std::vector<Candidate>& candidates,
                const std::vector<CandidateMeasures>& measures,
                const std::vector<size_t>& ranking) {
  const std::vector<size_t> shown = ShownRanks(candidates, ranking);
  out.PrintText("Held-out messages by band of spam percentage, as brenwick -v counts them:\n");
  out.Print(BandLabelFormat, "");
  for (const size_t rank : shown) {
    out.Print(BandSetTitleFormat, SetTitle(candidates, ranking, rank).c_str());
  }
  out.PrintText("\n");
  out.Print(BandLabelFormat, "Band");
  for (size_t i = 0; i < shown.size(); ++i) out.Print(BandHeaderFormat, "Spam", "Ham");
  out.PrintText("\n");
  for (int32_t band = 0; band < VerifyBandCount; ++band) {
    out.Print(BandLabelFormat, BandText(band).c_str());
    for (const size_t rank : shown) {
      const CandidateMeasures& measured = measures[ranking[rank]];
      out.Print(BandCountsFormat, measured.spamBands[static_cast<size_t>(band)],
                measured.hamBands[static_cast<size_t>(band)]);
    }
    out.PrintText("\n");
  }
}

// text within double quotes, as a command line takes a REG_SZ value. (From a
// reference, not a temporary: see LabelLimits.)
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// One command that sets a value under the filter's key.
void PrintRegistryAdd(OutputSink& out, const ReportFacts& facts, const char* name, const char* type,
                      const std::string& data) {
  out.Print("%s add \"HKLM\\%s\" /v \"%s\" /t %s /d %s /f\n", facts.registryCommand.c_str(),
            FilterKeyPath, name, type, data.c_str());
}

void PrintSettingCommands(OutputSink& out, const Candidate& candidate, const ReportFacts& facts) {
  const auto dword = [&](const char* name, int32_t value) {
    PrintRegistryAdd(out, facts, name, "REG_DWORD", std::to_string(value));
  };
  dword(CalculationModeValue, candidate.calculationMode);
  dword(MinimumTokenCountValue, candidate.minimumTokenCount);
  PrintRegistryAdd(out, facts, PurgeSignificanceValue, "REG_SZ",
                   Quoted(SignificanceText(candidate.purgeSignificance)));
  dword(ProcessHtmlValue, candidate.processHtml);
}

void PrintRecommendation(OutputSink& out, const Candidate& candidate,
                         const CandidateMeasures& measured, const ReportFacts& facts) {
  const Catch& result = measured.atLimit;
  const std::string threshold = SpamThresholdText(result.threshold, candidate.calculationMode);
  // The mail filters read the threshold as ReadSpamThreshold does, which
  // takes none above 100: a threshold just above a ham at 100 cannot be set.
  const bool settable = result.threshold <= MaximumPercentage;
  const bool thresholdChanges =
      settable && ParseLeadingDecimal(threshold.c_str()) != facts.currentThreshold;
  if (candidate.current && !thresholdChanges) {
    out.PrintText("Recommended: the registry's current settings; nothing needs changing.\n");
  } else if (candidate.current) {
    out.PrintText(
        "Recommended: the registry's current settings, with a new threshold. To apply it:\n");
  } else {
    out.Print("Recommended: mode %d, min count %d, significance %s, HTML %d. To apply them:\n",
              candidate.calculationMode, candidate.minimumTokenCount,
              SignificanceText(candidate.purgeSignificance).c_str(), candidate.processHtml);
    PrintSettingCommands(out, candidate, facts);
  }
  if (thresholdChanges) {
    PrintRegistryAdd(out, facts, SpamThresholdValue, "REG_SZ", Quoted(threshold));
  }
  if (!settable) {
    out.Print("The filter takes no threshold above %d, so \"%s\" stays as it is.\n",
              MaximumPercentage, SpamThresholdValue);
  }
  out.Print("Mark as spam at or above %s%%. On the held-out mail that catches %zu of %zu spam\n",
            threshold.c_str(), result.spamCaught, measured.spamCount);
  const std::string lost =
      ShareWithIntervalText(ShareOf(result.hamLost, measured.hamCount), result.hamLostInterval);
  if (result.withinLimit) {
    out.Print("(%s) and loses %zu of %zu ham: %s, within the limit of %s.\n",
              CaughtText(result).c_str(), result.hamLost, measured.hamCount, lost.c_str(),
              PercentText(facts.maxHamLoss).c_str());
  } else {
    out.Print(
        "(%s) and loses %zu of %zu ham: %s, not within the limit of %s. Too little ham\n"
        "was held out to vouch for the limit, so the threshold lies just above the highest "
        "ham.\n",
        CaughtText(result).c_str(), result.hamLost, measured.hamCount, lost.c_str(),
        PercentText(facts.maxHamLoss).c_str());
  }
}

}  // namespace

// Rounds to three decimals and then drops what is not needed: 0.005 becomes 0.500 and then 0.5%,
// while 0.01 becomes 1.000, then 1. and finally 1%.
std::string PercentText(double share) {
  std::string text = FormatText("%.3f", 100.0 * share);
  // Zeros are stripped only after a point, which also stops the stripping: 10.000 becomes 10. and
  // keeps the zero of its 10.
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text + "%";
}

std::string ShareWithIntervalText(double share, const ShareInterval& interval) {
  const double lower =
      IntervalStep * std::floor(100.0 * interval.lower / IntervalStep + IntervalSlack);
  const double upper =
      IntervalStep * std::ceil(100.0 * interval.upper / IntervalStep - IntervalSlack);
  return FormatText("%.2f%% (%.2f-%.2f%%)", 100.0 * share, lower, upper);
}

std::string SpamThresholdText(double threshold, int32_t calculationMode) {
  return FixedText(threshold, PercentageDecimals(MethodOfMode(calculationMode)));
}

// Without a precision, to_chars writes the fewest digits that read back as the same double, so the
// printed command restores the exact value: 0.05 stays 0.05.
std::string SignificanceText(double significance) {
  char text[SignificanceTextSize];
  std::to_chars_result written =
      std::to_chars(text, text + sizeof text, significance, std::chars_format::fixed);
  // After a failed attempt the buffer's content is unspecified, so the number is written again
  // from the start.
  if (written.ec != std::errc()) written = std::to_chars(text, text + sizeof text, significance);
  // to_chars adds no terminating zero; the end it returns gives the length.
  return std::string(text, written.ptr);
}

void PrintReport(OutputSink& out, const std::vector<Candidate>& candidates,
                 const std::vector<CandidateMeasures>& measures, const std::vector<size_t>& ranking,
                 const ReportFacts& facts) {
  PrintHeading(out, candidates, facts);
  if (ranking.empty()) {
    out.PrintText("No settings were measured.\n");
    return;
  }
  out.PrintText("\n");
  PrintRankedTable(out, candidates, measures, ranking, facts);
  out.PrintText("\n");
  PrintBands(out, candidates, measures, ranking);
  out.PrintText("\n");
  PrintLimits(out, candidates, measures, ranking, facts);
  out.PrintText("\n");
  PrintRecommendation(out, candidates[ranking[0]], measures[ranking[0]], facts);
}

}  // namespace brenwick
