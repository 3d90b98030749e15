/*
 * Checks the grid of settings BuildCandidates makes from value lists and the settings in use: its
 * size, which candidate is marked current, and how repeated values and unlisted settings are
 * handled.
 */
#include "tune/candidate.h"

#include <gtest/gtest.h>

namespace brenwick {
namespace {

TEST(Candidates, TheDefaultGridHoldsTheDefaultSettingsOnceAndMarked) {
  const std::vector<Candidate> grid = BuildCandidates(CandidateLists{}, FilterSettings{});
  // Every mode with a method of its own x 4 minimum counts x 4 significances
  // x 2 HTML settings: 128, or 96 on Windows, where mode 3 is mode 2.
  ASSERT_EQ(grid.size(), DistinctCalculationModes().size() * 32);
  // Counting the marks catches both a grid with none and one that holds the default settings
  // twice.
  int marked = 0;
  for (const Candidate& candidate : grid) {
    if (!candidate.current) continue;
    ++marked;
    EXPECT_EQ(candidate.calculationMode, DefaultCalculationMode);
    EXPECT_EQ(candidate.minimumTokenCount, DefaultMinimumTokenCount);
    EXPECT_EQ(candidate.purgeSignificance, DefaultPurgeSignificance);
    EXPECT_EQ(candidate.processHtml, DefaultProcessHtml);
  }
  EXPECT_EQ(marked, 1);
}

TEST(Candidates, TheDefaultGridTriesEveryMethodOnce) {
  const std::vector<Candidate> grid = BuildCandidates(CandidateLists{}, FilterSettings{});
  std::vector<int32_t> modes;
  for (const Candidate& candidate : grid) {
    // Pinning the other three values leaves one candidate per mode, so the comparison below fails
    // on a missing, repeated or reordered mode.
    if (candidate.minimumTokenCount == 1 && candidate.purgeSignificance == 0 &&
        candidate.processHtml == 0) {
      modes.push_back(candidate.calculationMode);
    }
  }
  EXPECT_EQ(modes, DistinctCalculationModes());
}

TEST(Candidates, CurrentSettingsOutsideTheGridAreAddedAndRepeatsDropped) {
  CandidateLists lists;
  lists.calculationModes = {0, 0};
  lists.minimumTokenCounts = {1};
  lists.purgeSignificances = {0};
  lists.processHtml = {1};
  FilterSettings current;
  current.minimumTokenCount = 7;
  const std::vector<Candidate> grid = BuildCandidates(lists, current);
  // The repeated mode 0 collapses into one candidate, and the current settings follow it because
  // their minimum count of 7 is not in the list.
  ASSERT_EQ(grid.size(), 2u);
  EXPECT_FALSE(grid[0].current);
  EXPECT_TRUE(grid[1].current);
  EXPECT_EQ(grid[1].minimumTokenCount, 7);
  EXPECT_EQ(SettingsOf(grid[1], current).trainingMode, 0);
}

}  // namespace
}  // namespace brenwick
