#include "settings/filter_settings.h"

#include "text/leading_decimal.h"

namespace brenwick {
namespace {

int32_t ReadDwordSetting(const char* keyPath, const char* valueName, int32_t fallback) {
  return ReadRegistryDword(keyPath, valueName).value_or(fallback);
}

}  // namespace

int32_t ReadCalculationMode(const char* keyPath) {
  return ReadDwordSetting(keyPath, "Bayesian Calculation Mode", DefaultCalculationMode);
}

int32_t ReadMinimumTokenCount(const char* keyPath) {
  return ReadDwordSetting(keyPath, "Bayesian Minimum Token Count", DefaultMinimumTokenCount);
}

int32_t ReadProcessHtml(const char* keyPath) {
  return ReadDwordSetting(keyPath, "Bayesian Process HTML", DefaultProcessHtml);
}

int32_t ReadTrainingMode(const char* keyPath) {
  return ReadDwordSetting(keyPath, "Bayesian Training Mode", DefaultTrainingMode);
}

double ReadPurgeSignificance(const char* keyPath) {
  char text[PurgeSignificanceTextSize];
  if (ReadRegistryString(keyPath, "Bayesian Purge Significance", text, sizeof text) == 0) {
    return DefaultPurgeSignificance;
  }
  return ParseLeadingDecimal(text);
}

FilterSettings ReadFilterSettings(const char* keyPath) {
  FilterSettings settings;
  settings.processHtml = ReadProcessHtml(keyPath);
  settings.calculationMode = ReadCalculationMode(keyPath);
  settings.purgeSignificance = ReadPurgeSignificance(keyPath);
  settings.minimumTokenCount = ReadMinimumTokenCount(keyPath);
  settings.trainingMode = ReadTrainingMode(keyPath);
  return settings;
}

}  // namespace brenwick
