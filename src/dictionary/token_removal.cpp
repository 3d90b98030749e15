#include "dictionary/token_removal.h"

#include <algorithm>

#include "dictionary/token_dictionary.h"

namespace brenwick {
namespace {

// count less occurrences, clamped at 0, for a count above 0; in 64 bits, as
// a count and occurrences may each be near a bound of 32 bits.
int32_t TakeAway(int32_t count, int32_t occurrences) {
  if (count <= 0 || occurrences <= 0) return count;
  return static_cast<int32_t>(std::max<int64_t>(int64_t{count} - occurrences, 0));
}

bool BothZero(const TokenEntry& entry) { return entry.hamCount == 0 && entry.spamCount == 0; }

}  // namespace

int RemoveTokenCounts(TokenDictionary& dictionary, std::string_view text, uint32_t hash,
                      int32_t tokenClass, int32_t occurrences) {
  const int32_t slot = IndexFind(dictionary.indexRoot, text, hash);
  if (slot == -1) return 0;
  TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
  if (tokenClass == HamClass) {
    entry.hamCount = TakeAway(entry.hamCount, occurrences);
  } else if (tokenClass == SpamClass) {
    entry.spamCount = TakeAway(entry.spamCount, occurrences);
  } else {
    return 1;
  }
  if (BothZero(entry)) entry.inUse = 0;
  return 1;
}

int AddTokenCountsInUse(TokenDictionary& dictionary, std::string_view text, uint32_t hash,
                        int32_t occurrences, const DictionaryContext& context) {
  const int added = AddTokenCounts(dictionary, text, hash, occurrences, context);
  if (added != 1) return added;
  // Looked up after the add, not before: a cleanse inside it reloads the
  // table, and the entry may have a slot of its own only now.
  const int32_t slot = IndexFind(dictionary.indexRoot, text, hash);
  if (slot == -1) return added;
  TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
  entry.inUse = BothZero(entry) ? 0 : 1;
  return added;
}

}  // namespace brenwick
