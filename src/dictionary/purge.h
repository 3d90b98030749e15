// Taking rare tokens, and tokens that tell spam and ham apart too weakly, out
// of use, so that the next save leaves them out.
#pragma once

#include <cstdint>

namespace brenwick {

class OutputSink;
struct FilterSettings;
struct TokenDictionary;

// The significance of an entry, in single precision throughout:
// |a - b| with the ham share a = |float(hamCount) / float(hamMessages)| and the
// spam share b = |float(spamCount) / float(spamMessages)|. A message count of 0
// makes its share infinite (count not 0) or not a number (count 0), as IEEE
// division would.
float Significance(int32_t hamCount, int32_t spamCount, int32_t hamMessages, int32_t spamMessages);

// The purge's two tests of one entry, under settings: seen fewer than
// minimumTokenCount times in all (the sum taken in 64 bits, so that two large
// counts cannot wrap to a negative total); a Significance, widened to double,
// below purgeSignificance (one that is not a number never is).
bool IsTooRare(int32_t hamCount, int32_t spamCount, const FilterSettings& settings);
bool IsTooWeak(int32_t hamCount, int32_t spamCount, int32_t hamMessages, int32_t spamMessages,
               const FilterSettings& settings);

// Two passes over every assigned slot, in use or not, each printing one line:
// entries whose two counts sum to less than minimumTokenCount, then entries
// whose Significance is less than purgeSignificance lose their inUse flag
// (IsTooRare, IsTooWeak); the lines go to out. An entry may be counted by both passes.
// Nothing else changes. Returns 1.
int PurgeDictionary(TokenDictionary& dictionary, const FilterSettings& settings, OutputSink& out);

}  // namespace brenwick
