// Writes the tuning program's chart for a fixed, made-up run to the file named
// by its argument, for the render test (render_chart) to turn into a picture.
//
//   write_sample_chart OUTPUT.svg
#include <cstdio>
#include <fstream>
#include <vector>

#include "tune/candidate.h"
#include "tune/chart.h"
#include "tune/held_out_scores.h"
#include "tune/measures.h"

namespace {

constexpr int SpamCount = 400;
constexpr int HamCount = 600;
constexpr double MaxHamLoss = 0.005;

// Percentages spread over the scale without a random source: spam gathers
// near 100 and ham near 0, each mode with a different overlap.
brenwick::HeldOutScores SampleScores(int overlap) {
  brenwick::HeldOutScores scores;
  for (int i = 0; i < SpamCount; ++i) {
    const double spread = static_cast<double>((i * 7919) % SpamCount) / SpamCount;
    scores.spam.push_back(100.0 - 100.0 * spread * spread * spread * overlap / 10.0);
  }
  for (int i = 0; i < HamCount; ++i) {
    const double spread = static_cast<double>((i * 104729) % HamCount) / HamCount;
    scores.ham.push_back(100.0 * spread * spread * spread * spread * overlap / 10.0);
  }
  return scores;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_sample_chart OUTPUT.svg\n");
    return 2;
  }
  const std::vector<brenwick::Candidate> candidates = {
      {0, 2, 0.0005, 1, false}, {1, 2, 0.0005, 1, false}, {2, 2, 0.0005, 1, true},
      {2, 3, 0.005, 0, false},  {1, 5, 0.05, 0, false},   {0, 1, 0, 1, false}};
  const int overlaps[] = {9, 7, 6, 4, 8, 10};
  std::vector<brenwick::HeldOutScores> scores;
  std::vector<brenwick::CandidateMeasures> measures;
  for (const int overlap : overlaps) {
    scores.push_back(SampleScores(overlap));
    measures.push_back(brenwick::MeasureCandidate(scores.back(), MaxHamLoss));
  }
  const std::vector<size_t> ranking = brenwick::RankCandidates(measures);
  std::ofstream(argv[1], std::ios::binary)
      << brenwick::RenderChartSvg(candidates, scores, measures, ranking);
  return 0;
}
