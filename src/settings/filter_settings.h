// The filter's settings, shared with the spam filter of the mail server: a
// plain value that the front end reads once at start-up and passes down.
#pragma once

#include <cstdint>

#include "settings/registry_access.h"

namespace brenwick {

// Each setting's value when the registry does not give one.
inline constexpr int32_t DefaultCalculationMode = 2;
inline constexpr int32_t DefaultCleanseLimit = 3;
inline constexpr double DefaultPurgeSignificance = 0.0005;
inline constexpr int32_t DefaultMinimumTokenCount = 2;
inline constexpr int32_t DefaultProcessHtml = 1;
inline constexpr int32_t DefaultTrainingMode = 0;
inline constexpr double DefaultSpamThreshold = 90.0;

// The registry values of the settings under the filter's key: REG_DWORD,
// except the purge significance, a decimal in a REG_SZ.
inline constexpr char CalculationModeValue[] = "Bayesian Calculation Mode";
inline constexpr char PurgeSignificanceValue[] = "Bayesian Purge Significance";
inline constexpr char MinimumTokenCountValue[] = "Bayesian Minimum Token Count";
inline constexpr char ProcessHtmlValue[] = "Bayesian Process HTML";
inline constexpr char TrainingModeValue[] = "Bayesian Training Mode";
// Read by our own mail filters only (the mail server's filter has its own):
// the spam percentage at and above which a message is marked as spam, a
// decimal in a REG_SZ like the purge significance.
inline constexpr char SpamThresholdValue[] = "Bayesian Spam Threshold";

// Size of the buffer the purge significance's and the threshold's texts are
// read into.
inline constexpr size_t PurgeSignificanceTextSize = 1024;

struct FilterSettings {
  // How token probabilities are combined: 0 extremes, 1 most frequent, other: weighted.
  int32_t calculationMode = DefaultCalculationMode;
  // Cleanses allowed in one training walk; fixed.
  int32_t cleanseLimit = DefaultCleanseLimit;
  // Entries whose ham and spam shares differ by less are purged.
  double purgeSignificance = DefaultPurgeSignificance;
  // Entries seen fewer times in all are purged.
  int32_t minimumTokenCount = DefaultMinimumTokenCount;
  // 1: HTML tags are stripped from text/html parts.
  int32_t processHtml = DefaultProcessHtml;
  // 1: every release of a dictionary saves it first.
  int32_t trainingMode = DefaultTrainingMode;
  // The mail filters mark a message as spam when its spam percentage is at
  // least this.
  double spamThreshold = DefaultSpamThreshold;
};

// One reader per registry-backed setting: the value stored in registry under
// keyPath (the filter's key unless a test names another), or the setting's
// default when it cannot be read. The 32-bit settings are read with ReadRegistryDword,
// so a stored 0 is 0 and data longer than four bytes is absent.
int32_t ReadCalculationMode(const Registry& registry, const char* keyPath = FilterKeyPath);
int32_t ReadMinimumTokenCount(const Registry& registry, const char* keyPath = FilterKeyPath);
int32_t ReadProcessHtml(const Registry& registry, const char* keyPath = FilterKeyPath);
int32_t ReadTrainingMode(const Registry& registry, const char* keyPath = FilterKeyPath);
// The text value read with ReadRegistryString and converted by
// ParseLeadingDecimal; an empty text gives 0.0, an absent one the default.
double ReadPurgeSignificance(const Registry& registry, const char* keyPath = FilterKeyPath);
// Read as the purge significance, but a text that is no number, or a number
// outside 0 to 100, gives the default too: a threshold of 0 read from a typo
// would mark all mail as spam.
double ReadSpamThreshold(const Registry& registry, const char* keyPath = FilterKeyPath);

// Reads processHtml, calculationMode, purgeSignificance, minimumTokenCount,
// trainingMode and spamThreshold, in this order; cleanseLimit is fixed.
FilterSettings ReadFilterSettings(const Registry& registry, const char* keyPath = FilterKeyPath);

}  // namespace brenwick
