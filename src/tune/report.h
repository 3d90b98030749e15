// The tuning program's console report: the candidates ranked by their
// measures, the bands of the recommended and the current settings, and the
// commands and threshold that apply the recommendation. Its text is the
// program's interface: the same measures print the same bytes on every
// platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brenwick {

class OutputSink;
struct Candidate;
struct CandidateMeasures;
struct ShareInterval;

// What the report says about the run as a whole.
struct ReportFacts {
  int folds = 0;
  size_t spamMessages = 0;
  size_t hamMessages = 0;
  // The administrator's limit: the share of the ham that may be lost.
  double maxHamLoss = 0.0;
  // The registry tool the apply commands name ("reg" on Windows).
  std::string registryCommand;
  // The spam threshold the registry holds now (FilterSettings::spamThreshold).
  double currentThreshold = 0.0;
};

// Prints the report. measures[i] belongs to candidates[i]; ranking holds every
// index once, best first (RankCandidates).
void PrintReport(OutputSink& out, const std::vector<Candidate>& candidates,
                 const std::vector<CandidateMeasures>& measures, const std::vector<size_t>& ranking,
                 const ReportFacts& facts);

// A share as a percentage with at most three decimals and no trailing zeros:
// "0.5%", "1%", "33.333%".
std::string PercentText(double share);

// A share of ham lost beside its confidence interval, as percentages with two
// decimals: "0.20% (0.07-0.47%)". The interval is rounded outwards (its lower
// end down, its upper end up), so the printed range holds the computed one.
std::string ShareWithIntervalText(double share, const ShareInterval& interval);

// A spam threshold of a candidate of this calculation mode as the report
// prints it and the registry should hold it: with the decimals of the mode's
// spam percentage ("%f", or ChiSquarePercentageDecimals for chi-square). A
// threshold the measures placed at a message's percentage is then that
// message's SP text, and the filters, which read it back as the nearest
// double and flag SP >= threshold, flag exactly the messages the measures
// counted.
std::string SpamThresholdText(double threshold, int32_t calculationMode);

// A purge significance as the registry should hold it: the shortest decimal
// (no exponent) that reads back as the same double, "0.0005".
std::string SignificanceText(double significance);

}  // namespace brenwick
