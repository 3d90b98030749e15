// A small set of bytes, and the search for the first of them in a run of
// text: the line reader looks for line ends, the tokenizers for the ends of
// words. Lines and words of mail are tens of bytes long, so on x86-64 the
// search compares 16 bytes a step; elsewhere, and for a run's last few bytes,
// it looks a byte at a time.
#pragma once

#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brenwick {

template <size_t N>
class ByteSet {
 public:
  constexpr explicit ByteSet(const std::array<char, N>& bytes) : bytes_(bytes) {
    for (const char byte : bytes) members_[static_cast<unsigned char>(byte)] = true;
  }

  bool Contains(char c) const { return members_[static_cast<unsigned char>(c)]; }

  // Speed device 5 (bench/SPEED_DEVICES.md): with the byte loop -c text 1.07x (three reps).
  // The offset of the first byte of text[0, length) in the set, or length
  // when there is none. Reads no byte outside that range.
  size_t FirstIn(const char* text, size_t length) const {
    size_t at = 0;
#if defined(__SSE2__)
    for (; at + 16 <= length; at += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      __m128i hits = _mm_setzero_si128();
      for (const char byte : bytes_)
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)));
      const int mask = _mm_movemask_epi8(hits);
      if (mask != 0) return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (at < length && !Contains(text[at])) ++at;
    return at;
  }

 private:
  std::array<char, N> bytes_;
  std::array<bool, 256> members_{};
};

}  // namespace brenwick
