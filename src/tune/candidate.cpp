/*
 * Builds the list of setting combinations to try and turns one of them back into full filter
 * settings. Four nested loops form the combinations, repeats are dropped by comparing the four
 * varied settings, and the current settings end up in the list in any case.
 */
#include "tune/candidate.h"

namespace brenwick {
namespace {

bool SameSettings(const Candidate& candidate, const FilterSettings& settings) {
  // The significance is compared exactly, so a current value that differs only slightly from a
  // listed one counts as a separate combination.
  return candidate.calculationMode == settings.calculationMode &&
         candidate.minimumTokenCount == settings.minimumTokenCount &&
         candidate.purgeSignificance == settings.purgeSignificance &&
         candidate.processHtml == settings.processHtml;
}

}  // namespace

std::vector<Candidate> BuildCandidates(const CandidateLists& lists, const FilterSettings& current) {
  std::vector<Candidate> candidates;
  bool currentFound = false;
  for (const int32_t html : lists.processHtml) {
    for (const double significance : lists.purgeSignificances) {
      for (const int32_t minimum : lists.minimumTokenCounts) {
        for (const int32_t mode : lists.calculationModes) {
          Candidate candidate{mode, minimum, significance, html, false};
          // A value listed twice gives its combinations once.
          bool repeated = false;
          // SettingsOf only converts the candidate to the type SameSettings takes; the fields it
          // carries over from current play no part in the comparison.
          for (const Candidate& earlier : candidates) {
            repeated = repeated || SameSettings(earlier, SettingsOf(candidate, current));
          }
          if (repeated) continue;
          candidate.current = !currentFound && SameSettings(candidate, current);
          currentFound = currentFound || candidate.current;
          candidates.push_back(candidate);
        }
      }
    }
  }
  // This also covers an empty list, which yields no combinations at all: the result then holds
  // just the current settings.
  if (!currentFound) {
    candidates.push_back({current.calculationMode, current.minimumTokenCount,
                          current.purgeSignificance, current.processHtml, true});
  }
  return candidates;
}

FilterSettings SettingsOf(const Candidate& candidate, const FilterSettings& current) {
  // Starting from a copy keeps every setting that the candidate does not vary.
  FilterSettings settings = current;
  settings.calculationMode = candidate.calculationMode;
  settings.minimumTokenCount = candidate.minimumTokenCount;
  settings.purgeSignificance = candidate.purgeSignificance;
  settings.processHtml = candidate.processHtml;
  settings.trainingMode = 0;
  return settings;
}

}  // namespace brenwick
