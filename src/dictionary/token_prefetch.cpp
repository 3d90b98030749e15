#include "dictionary/token_prefetch.h"

#include <algorithm>

#include "dictionary/token_dictionary.h"

namespace brenwick {

TokenPrefetcher::TokenPrefetcher(const TokenDictionary& dictionary, const ParsedMessage& message,
                                 int32_t count)
    : dictionary_(dictionary), count_(std::clamp(count, 0, MessageTokenCapacity)) {
  for (int32_t i = 0; i < count_; ++i) {
    const MessageToken& token = message.tokens[static_cast<size_t>(i)];
    // The list keeps each token's hash; an entry made by hand has none.
    hashes_[static_cast<size_t>(i)] = token.hash != 0 ? token.hash : IndexHash(token.Text());
  }
  for (int32_t i = -3 * PrefetchDistance; i < 0; ++i) Before(i);
}

void TokenPrefetcher::Before(int32_t i) {
  Stage(i + 3 * PrefetchDistance, static_cast<int>(PrefetchStage::Bucket));
  Stage(i + 2 * PrefetchDistance, static_cast<int>(PrefetchStage::Node));
  Stage(i + PrefetchDistance, static_cast<int>(PrefetchStage::Key));
}

void TokenPrefetcher::Stage(int32_t ahead, int stage) {
  if (ahead < 0 || ahead >= count_) return;
  const int32_t slot = IndexPrefetch(dictionary_.indexRoot, hashes_[static_cast<size_t>(ahead)],
                                     static_cast<PrefetchStage>(stage));
  if (slot >= 0 && slot < DictionaryCapacity) {
    __builtin_prefetch(&dictionary_.entries[static_cast<size_t>(slot)]);
  }
}

}  // namespace brenwick
