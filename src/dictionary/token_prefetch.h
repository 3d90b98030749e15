// Overlapping the memory latency of a message's token lookups.
//
// The lookups of a message's tokens land at random places of an index far
// larger than the caches, and each misses up to four times in a row (hash
// bucket, index node, key, dictionary entry). A TokenPrefetcher asks for each
// token's memory in three stages, PrefetchDistance tokens apart, ahead of the
// token's own lookup, so that the misses of several tokens overlap instead of
// following one another. It only issues hints: what is looked up, and every
// result, stay as they are.
#pragma once

#include <cstdint>

#include "message/parsed_message.h"

namespace brenwick {

struct TokenDictionary;

// Speed device 6 (bench/SPEED_DEVICES.md): without it -v text 1.06-1.10x.
class TokenPrefetcher {
 public:
  // For the first count tokens of the message's list (at most its capacity),
  // looked up in list order in the dictionary. Starts on the first tokens.
  TokenPrefetcher(const TokenDictionary& dictionary, const ParsedMessage& message, int32_t count);

  // Call just before looking up token i, for i = 0, 1, ... in turn.
  void Before(int32_t i);

 private:
  static constexpr int32_t PrefetchDistance = 4;

  const TokenDictionary& dictionary_;
  const ParsedMessage& message_;
  int32_t count_;
};

}  // namespace brenwick
