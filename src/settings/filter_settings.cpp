/*
 * Reads the filter's settings from one registry key, replacing what is missing with defaults.
 * Whole numbers are read as DWORDs, while the two fractional settings are stored as text and
 * parsed. ReadFilterSettings gathers them into one struct by calling the single readers, which
 * share no state and can run in any order.
 */
#include "settings/filter_settings.h"

#include "text/leading_decimal.h"

namespace brenwick {
namespace {

int32_t ReadDwordSetting(const Registry& registry, const char* keyPath, const char* valueName,
                         int32_t fallback) {
  // Only an empty result takes the fallback: a stored 0 is kept, and no range is checked.
  return ReadRegistryDword(registry, keyPath, valueName).value_or(fallback);
}

}  // namespace

int32_t ReadCalculationMode(const Registry& registry, const char* keyPath) {
  return ReadDwordSetting(registry, keyPath, CalculationModeValue, DefaultCalculationMode);
}

int32_t ReadMinimumTokenCount(const Registry& registry, const char* keyPath) {
  return ReadDwordSetting(registry, keyPath, MinimumTokenCountValue, DefaultMinimumTokenCount);
}

int32_t ReadProcessHtml(const Registry& registry, const char* keyPath) {
  return ReadDwordSetting(registry, keyPath, ProcessHtmlValue, DefaultProcessHtml);
}

int32_t ReadTrainingMode(const Registry& registry, const char* keyPath) {
  return ReadDwordSetting(registry, keyPath, TrainingModeValue, DefaultTrainingMode);
}

double ReadPurgeSignificance(const Registry& registry, const char* keyPath) {
  char text[PurgeSignificanceTextSize];
  if (ReadRegistryString(registry, keyPath, PurgeSignificanceValue, text, sizeof text) == 0) {
    return DefaultPurgeSignificance;
  }
  // The parsed number is returned as it is; the default stands in only when no text was read.
  return ParseLeadingDecimal(text);
}

double ReadSpamThreshold(const Registry& registry, const char* keyPath) {
  char text[PurgeSignificanceTextSize];
  if (ReadRegistryString(registry, keyPath, SpamThresholdValue, text, sizeof text) == 0) {
    return DefaultSpamThreshold;
  }
  bool found = false;
  const double threshold = ParseLeadingDecimal(text, &found);
  // Text without a number, or a number outside 0 to 100, gives the default: 100 is kept, 100.5 is
  // not. A NaN would fail both comparisons and give the default too.
  return found && threshold >= 0.0 && threshold <= 100.0 ? threshold : DefaultSpamThreshold;
}

FilterSettings ReadFilterSettings(const Registry& registry, const char* keyPath) {
  FilterSettings settings;
  settings.processHtml = ReadProcessHtml(registry, keyPath);
  settings.calculationMode = ReadCalculationMode(registry, keyPath);
  settings.purgeSignificance = ReadPurgeSignificance(registry, keyPath);
  settings.minimumTokenCount = ReadMinimumTokenCount(registry, keyPath);
  settings.trainingMode = ReadTrainingMode(registry, keyPath);
  settings.spamThreshold = ReadSpamThreshold(registry, keyPath);
  return settings;
}

}  // namespace brenwick
