/*
 * Writes the tuning result as plain text: a heading, the ranked table, the band counts, and the
 * recommendation with the commands that apply it. The ranking drives it all: it holds indices,
 * best first, into the candidates and their measures, which must therefore run parallel. Its first
 * entry is the recommended candidate, so an empty ranking ends the report after the heading.
 * Shares stay fractions until they are printed, and the text helpers turn them into percentages.
 */
#include "tune/report.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "platform/fixed_text.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "settings/registry_access.h"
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

// The ranked table, every column right-aligned; 99 columns wide. The header's
// first line spans the catches and the threshold.
constexpr const char* TableSpanFormat = "%44s%25s  %20s\n";
// The three standard catches end at column 69 and the threshold at column 91, exactly where the
// spans above end (44 + 25 = 69, and 69 + 2 + 20 = 91). A changed width here needs the same change
// in the other two formats.
constexpr const char* TableHeaderFormat =
    "%5s  %4s  %9s  %12s  %4s  %7s  %7s  %7s  %8s  %10s  %6s\n";
// Rank and mark together fill the 5 columns of the Rank header. An empty mark is padded to one
// blank, so unmarked rows stay aligned.
constexpr const char* TableRowFormat =
    "%4zu%-1s  %4d  %9d  %12s  %4d  %7s  %7s  %7s  %8s  %10s  %6.4f\n";
// Marks the current settings' row, and is the footnote's key.
constexpr char CurrentMark[] = "*";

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

// The label of a band of BandOf: "0-9%" ... "90-100%".
std::string BandText(int32_t band) {
  // A band ends one point below the next one's start, so with a width of 10 band 3 reads 30-39%.
  // The last would end at 99 by that rule and is set to 100 instead.
  const int32_t top = band + 1 == VerifyBandCount ? MaximumPercentage : (band + 1) * BandWidth - 1;
  return FormatText("%d-%d%%", band * BandWidth, top);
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
  // The @ tells the administrator's own limit from the standard ones, which it may equal.
  const std::string limit = "@" + PercentText(facts.maxHamLoss);
  out.Print(TableSpanFormat, "", "Spam caught at ham lost", "At the limit");
  out.Print(TableHeaderFormat, "Rank", "Mode", "Min count", "Significance", "HTML",
            PercentText(StandardHamLossLimits[0]).c_str(),
            PercentText(StandardHamLossLimits[1]).c_str(),
            PercentText(StandardHamLossLimits[2]).c_str(), limit.c_str(), "Threshold", "AUC");
  // Remembers whether a row carried the mark, so that the footnote is printed only when there is
  // something for it to explain.
  bool currentShown = false;
  for (size_t rank = 0; rank < ranking.size(); ++rank) {
    const Candidate& candidate = candidates[ranking[rank]];
    const CandidateMeasures& measured = measures[ranking[rank]];
    currentShown = currentShown || candidate.current;
    // The temporary strings behind the c_str() calls live until the whole Print call has ended, so
    // they need no names.
    out.Print(TableRowFormat, rank + 1, candidate.current ? CurrentMark : "",
              candidate.calculationMode, candidate.minimumTokenCount,
              SignificanceText(candidate.purgeSignificance).c_str(), candidate.processHtml,
              CaughtText(measured.standard[0]).c_str(), CaughtText(measured.standard[1]).c_str(),
              CaughtText(measured.standard[2]).c_str(), CaughtText(measured.atLimit).c_str(),
              FixedText(measured.atLimit.threshold).c_str(), measured.areaUnderCurve);
  }
  if (currentShown) out.Print("%s the registry's current settings\n", CurrentMark);
}

// The bands of the recommended settings, and of the current ones beside them
// when they differ: every candidate's would not fit the width, and these two
// are the choice the administrator makes.
void PrintBands(OutputSink& out, const std::vector<Candidate>& candidates,
                const std::vector<CandidateMeasures>& measures,
                const std::vector<size_t>& ranking) {
  // Rank 0 is taken without a check; PrintReport has already returned when the ranking is empty.
  std::vector<size_t> shown{0};  // ranks
  // Starts at rank 1, so current settings that are also the best get no second set of columns.
  for (size_t rank = 1; rank < ranking.size(); ++rank) {
    if (candidates[ranking[rank]].current) shown.push_back(rank);
  }
  out.PrintText("Held-out messages by band of spam percentage, as brenwick -v counts them:\n");
  out.Print(BandLabelFormat, "");
  for (const size_t rank : shown) {
    // The recommended settings' title carries the table's mark when they are
    // the current ones.
    const bool current = candidates[ranking[rank]].current;
    const std::string title = rank == 0
                                  ? FormatText("Recommended (rank 1)%s", current ? CurrentMark : "")
                                  : FormatText("Current (rank %zu)", rank + 1);
    out.Print(BandSetTitleFormat, title.c_str());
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

void PrintRegistryCommands(OutputSink& out, const Candidate& candidate, const ReportFacts& facts) {
  // Ends inside an open quote: each command below appends the value's name and then closes it.
  const std::string add = facts.registryCommand + " add \"HKLM\\" + FilterKeyPath + "\" /v \"";
  const auto dword = [&](const char* name, int32_t value) {
    // The /f switch makes reg add overwrite an existing value without asking. The prefix goes in
    // as an argument, so a percent sign in it is not read as a format.
    out.Print("%s%s\" /t REG_DWORD /d %d /f\n", add.c_str(), name, value);
  };
  dword(CalculationModeValue, candidate.calculationMode);
  dword(MinimumTokenCountValue, candidate.minimumTokenCount);
  // Written as text because the significance can be a fraction, which a DWORD cannot hold.
  out.Print("%s%s\" /t REG_SZ /d \"%s\" /f\n", add.c_str(), PurgeSignificanceValue,
            SignificanceText(candidate.purgeSignificance).c_str());
  dword(ProcessHtmlValue, candidate.processHtml);
}

void PrintRecommendation(OutputSink& out, const Candidate& candidate,
                         const CandidateMeasures& measured, const ReportFacts& facts) {
  if (candidate.current) {
    out.PrintText("Recommended: the registry's current settings; nothing needs changing.\n");
  } else {
    out.Print("Recommended: mode %d, min count %d, significance %s, HTML %d. To apply them:\n",
              candidate.calculationMode, candidate.minimumTokenCount,
              SignificanceText(candidate.purgeSignificance).c_str(), candidate.processHtml);
    PrintRegistryCommands(out, candidate, facts);
  }
  const Catch& result = measured.atLimit;
  out.Print("Mark as spam at or above %s%%. On the held-out mail that catches %zu of %zu spam\n",
            FixedText(result.threshold).c_str(), result.spamCaught, measured.spamCount);
  // The share lost is worked out from the counts and can lie below the limit, since only whole
  // messages can go: 0.5% of 300 ham is 1.5, so at most one is lost, which is 0.33%.
  out.Print("(%s) and loses %zu of %zu ham (%s; the limit is %s).\n", CaughtText(result).c_str(),
            result.hamLost, measured.hamCount,
            FormatText("%.2f%%", 100.0 * ShareOf(result.hamLost, measured.hamCount)).c_str(),
            PercentText(facts.maxHamLoss).c_str());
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
  // Has to come before the table and the bands, because what follows reads ranking[0].
  if (ranking.empty()) {
    out.PrintText("No settings were measured.\n");
    return;
  }
  out.PrintText("\n");
  PrintRankedTable(out, candidates, measures, ranking, facts);
  out.PrintText("\n");
  PrintBands(out, candidates, measures, ranking);
  out.PrintText("\n");
  PrintRecommendation(out, candidates[ranking[0]], measures[ranking[0]], facts);
}

}  // namespace brenwick
