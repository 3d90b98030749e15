// The hash of a token's text, computed once where the token is first met: the
// message's token list files the token by it, keeps it with the token, and
// the dictionary's index looks the token up by the same value.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace brenwick {

// Eight bytes at a time, then a final mix: tokens are short, and the index
// takes the low bits for its buckets. The last bytes are read with loads of
// fixed width that may overlap the bytes before them (the length is mixed in
// from the start, so no two texts are confused by it): a copy of a variable
// number of bytes into a word would go through memory and stall the load
// that follows it.
inline uint32_t TokenHash(std::string_view text) {
  const auto load64 = [](const char* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  };
  const auto load32 = [](const char* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return uint64_t{word};
  };
  const char* const data = text.data();
  const size_t size = text.size();
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
  uint64_t tail = 0;
  if (size >= 8) {
    for (size_t i = 0; i + 8 < size; i += 8) {
      hash = (hash ^ load64(data + i)) * 0xBF58476D1CE4E5B9ull;
      hash ^= hash >> 31;
    }
    tail = load64(data + size - 8);
  } else if (size >= 4) {
    tail = load32(data) | (load32(data + size - 4) << 32);
  } else if (size > 0) {
    const auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(data[i])}; };
    tail = (byte(0) << 16) | (byte(size / 2) << 8) | byte(size - 1);
  }
  hash = (hash ^ tail) * 0x94D049BB133111EBull;
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

}  // namespace brenwick
