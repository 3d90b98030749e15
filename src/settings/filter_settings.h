// The filter's settings, shared with the spam filter of the mail server and
// read once at start-up into one process-wide record.
#pragma once

#include <cstdint>

namespace brenwick {

struct FilterSettings {
  // How token probabilities are combined: 0 extremes, 1 most frequent, other: weighted.
  int32_t calculationMode = 2;
  // Cleanses allowed in one training walk; fixed.
  int32_t cleanseLimit = 3;
  // Entries whose ham and spam shares differ by less are purged.
  double purgeSignificance = 0.0005;
  // Entries seen fewer times in all are purged.
  int32_t minimumTokenCount = 2;
  // 1: HTML tags are stripped from text/html parts.
  int32_t processHtml = 1;
  // 1: every release of a dictionary saves it first.
  int32_t trainingMode = 0;
};

// The process-wide record; holds the defaults until LoadFilterSettings runs.
FilterSettings& Settings();

// Reads every registry-backed setting into Settings(). Returns 1.
int LoadFilterSettings();

}  // namespace brenwick
