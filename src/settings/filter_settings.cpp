#include "settings/filter_settings.h"

namespace brenwick {

FilterSettings& Settings() {
  static FilterSettings settings;
  return settings;
}

int LoadFilterSettings() {
  // The registry store has not landed yet: every setting keeps its default.
  return 1;
}

}  // namespace brenwick
