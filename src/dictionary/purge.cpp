#include "dictionary/purge.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "dictionary/token_dictionary.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"

namespace brenwick {
namespace {

// |count / messages| in single precision. A division by zero is spelt out
// rather than left to the hardware: infinite for a count, not a number for 0.
float Share(int32_t count, int32_t messages) {
  const float share = messages != 0 ? static_cast<float>(count) / static_cast<float>(messages)
                      : count != 0  ? std::numeric_limits<float>::infinity()
                                    : std::numeric_limits<float>::quiet_NaN();
  return std::fabs(share);
}

}  // namespace

float Significance(int32_t hamCount, int32_t spamCount, int32_t hamMessages, int32_t spamMessages) {
  const float difference = Share(hamCount, hamMessages) - Share(spamCount, spamMessages);
  return std::fabs(difference);
}

bool IsTooRare(int32_t hamCount, int32_t spamCount, const FilterSettings& settings) {
  // Two large counts must not wrap to a negative total and purge the most
  // frequent tokens of all.
  return int64_t{hamCount} + spamCount < settings.minimumTokenCount;
}

bool IsTooWeak(int32_t hamCount, int32_t spamCount, int32_t hamMessages, int32_t spamMessages,
               const FilterSettings& settings) {
  const double significance = Significance(hamCount, spamCount, hamMessages, spamMessages);
  // A comparison with not a number is false: such an entry stays.
  return significance < settings.purgeSignificance;
}

int PurgeDictionary(TokenDictionary& dictionary, const FilterSettings& settings, OutputSink& out) {
  long purged = 0;
  for (int32_t slot = 0; slot < dictionary.slotsUsed; ++slot) {
    TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
    if (IsTooRare(entry.hamCount, entry.spamCount, settings)) {
      entry.inUse = 0;
      ++purged;
    }
  }
  out.Print("Purged %ld items (Total Sum < %ld)\n", purged,
            static_cast<long>(settings.minimumTokenCount));

  purged = 0;
  for (int32_t slot = 0; slot < dictionary.slotsUsed; ++slot) {
    TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
    if (IsTooWeak(entry.hamCount, entry.spamCount, dictionary.hamMessages, dictionary.spamMessages,
                  settings)) {
      entry.inUse = 0;
      ++purged;
    }
  }
  out.Print("Purged %ld items (Significance < %f)\n", purged, settings.purgeSignificance);
  return 1;
}

}  // namespace brenwick
