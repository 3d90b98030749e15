#include "dictionary/token_prefetch.h"

#include <algorithm>

#include "dictionary/token_dictionary.h"

namespace brenwick {

TokenPrefetcher::TokenPrefetcher(const TokenDictionary& dictionary, const ParsedMessage& message,
                                 int32_t count)
    : dictionary_(dictionary),
      message_(message),
      count_(std::clamp(count, 0, MessageTokenCapacity)) {
  for (int32_t i = -3 * PrefetchDistance; i < 0; ++i) Before(i);
}

void TokenPrefetcher::Before(int32_t i) {
  Stage(i + 3 * PrefetchDistance, static_cast<int>(PrefetchStage::Bucket));
  Stage(i + 2 * PrefetchDistance, static_cast<int>(PrefetchStage::Node));
  Stage(i + PrefetchDistance, static_cast<int>(PrefetchStage::Key));
}

void TokenPrefetcher::Stage(int32_t ahead, int stage) {
  if (ahead < 0 || ahead >= count_) return;
  const int32_t slot =
      IndexPrefetch(dictionary_.indexRoot, message_.tokens[static_cast<size_t>(ahead)].Hash(),
                    static_cast<PrefetchStage>(stage));
  if (slot >= 0 && slot < DictionaryCapacity) {
    __builtin_prefetch(&dictionary_.entries[static_cast<size_t>(slot)]);
  }
}

}  // namespace brenwick
