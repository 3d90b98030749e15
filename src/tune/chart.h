// The tuning program's chart: one SVG page that shows how the recommended and
// the current settings band the held-out mail, and how much spam each
// calculation mode catches for the ham it loses.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brenwick {

struct Candidate;
struct CandidateMeasures;
struct HeldOutScores;

// The page, 960 by 720 pixels of plain SVG 1.1 (no script, nothing outside
// it referred to), the same bytes for the same input:
// - a title with the numbers of spam and ham held out and the ham loss limit,
//   which the measures give (atLimit.hamLossLimit);
// - group "histograms": the ten bands' spam and ham counts, on a logarithmic
//   count axis, of the recommended settings ("histogram-recommended") and of
//   the current ones ("histogram-current", left out when they are the same);
// - group "curves": the ROC curve of the best-ranked candidate of each
//   calculation mode ("curve-mode-N"), spam caught (0-100%) against ham lost
//   (0.01%-100%, logarithmic; less at the left edge), each with its point at
//   the administrator's limit, the limit's line and a legend.
// candidates, scores and measures are indexed alike; ranking holds every index
// once, best first (RankCandidates).
std::string RenderChartSvg(const std::vector<Candidate>& candidates,
                           const std::vector<HeldOutScores>& scores,
                           const std::vector<CandidateMeasures>& measures,
                           const std::vector<size_t>& ranking);

}  // namespace brenwick
