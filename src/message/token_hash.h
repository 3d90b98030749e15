// The hash of a token's text, computed once where the token is first met: the
// message's token list files the token by it, keeps it with the token, and
// the dictionary's index looks the token up by the same value.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace brenwick {

// Eight bytes at a time, then a final mix: tokens are short, and the index
// takes the low bits for its buckets.
inline uint32_t TokenHash(std::string_view text) {
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, text.data() + i, text.size() - i);
  hash = (hash ^ tail) * 0x94D049BB133111EBull;
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

}  // namespace brenwick
