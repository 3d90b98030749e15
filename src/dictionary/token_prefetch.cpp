/*
 * Keeps three prefetch stages running ahead of the lookups: the constructor primes them for the
 * first tokens, and each Before call then moves every stage on by one token.
 */
#include "dictionary/token_prefetch.h"

#include <algorithm>

#include "dictionary/token_dictionary.h"

namespace brenwick {

namespace {

// Runs stage for the token ahead of the message's list, when there is one.
inline void RunStage(const TokenDictionary& dictionary, const ParsedMessage& message, int32_t count,
                     int32_t ahead, PrefetchStage stage) {
  if (ahead < 0 || ahead >= count) return;
  const int32_t slot =
      IndexPrefetch(dictionary.indexRoot, message.tokens[static_cast<size_t>(ahead)].Hash(), stage);
  if (slot >= 0 && slot < DictionaryCapacity) {
    __builtin_prefetch(&dictionary.entries[static_cast<size_t>(slot)]);
  }
}

}  // namespace

TokenPrefetcher::TokenPrefetcher(const TokenDictionary& dictionary, const ParsedMessage& message,
                                 int32_t count)
    : dictionary_(dictionary),
      message_(message),
      count_(std::clamp(count, 0, MessageTokenCapacity)) {
  // Runs the steps that fall before token 0: with a distance of 4, i goes from -12 to -1, so token
  // 0 gets its Bucket stage at -12, Node at -8 and Key at -4.
  for (int32_t i = -3 * PrefetchDistance; i < 0; ++i) Before(i);
}

void TokenPrefetcher::Before(int32_t i) {
  RunStage(dictionary_, message_, count_, i + 3 * PrefetchDistance, PrefetchStage::Bucket);
  RunStage(dictionary_, message_, count_, i + 2 * PrefetchDistance, PrefetchStage::Node);
  RunStage(dictionary_, message_, count_, i + PrefetchDistance, PrefetchStage::Key);
}

}  // namespace brenwick
