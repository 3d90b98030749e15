// One combination of the filter's settings that the tuning program tries, and
// the grid of them it tries by default.
#pragma once

#include <cstdint>
#include <vector>

#include "classifier/calculation_modes.h"
#include "settings/filter_settings.h"

namespace brenwick {

struct Candidate {
  int32_t calculationMode = DefaultCalculationMode;
  int32_t minimumTokenCount = DefaultMinimumTokenCount;
  double purgeSignificance = DefaultPurgeSignificance;
  int32_t processHtml = DefaultProcessHtml;
  // Whether these are the settings the registry holds now.
  bool current = false;
};

// The values tried for each setting; the grid is every combination of them.
struct CandidateLists {
  // Every mode with a method of its own: 0 to 3, or 0 to 2 on Windows.
  std::vector<int32_t> calculationModes = DistinctCalculationModes();
  std::vector<int32_t> minimumTokenCounts{1, 2, 3, 5};
  std::vector<double> purgeSignificances{0, 0.0005, 0.005, 0.05};
  std::vector<int32_t> processHtml{0, 1};
};

// Every combination of the lists, process HTML outermost and the calculation
// mode innermost, each value in the order given; the current settings are
// marked where the grid holds them and added at the end where it does not.
std::vector<Candidate> BuildCandidates(const CandidateLists& lists, const FilterSettings& current);

// The current settings with the candidate's four in place (training mode off:
// the tuning program saves nothing).
FilterSettings SettingsOf(const Candidate& candidate, const FilterSettings& current);

}  // namespace brenwick
