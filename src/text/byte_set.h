// A small set of bytes, and the search for them in a run of text: the line
// reader looks for line ends, the tokenizers for the ends of words. Lines of
// mail are tens of bytes long, so on x86-64 the search for the first compares
// 16 bytes a step; elsewhere, and for a run's last few bytes, it looks a byte
// at a time. Words are a few bytes long: the tokenizers take the members of a
// block of 64 bytes at once, as a mask.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

  // Bit i set when text[i] is in the set, for the 64 bytes from text.
  uint64_t MaskOf64(const char* text) const {
    uint64_t mask = 0;
#if defined(__SSE2__)
    for (size_t at = 0; at < 64; at += 16) mask |= uint64_t{MaskOf16(text + at)} << at;
#else
    for (size_t at = 0; at < 64; ++at) mask |= uint64_t{Contains(text[at])} << at;
#endif
    return mask;
  }

  // Speed device 5 (bench/SPEED_DEVICES.md): with the byte loop -c text 1.07x (three reps).
  // The offset of the first byte of text[0, length) in the set, or length
  // when there is none. Reads no byte outside that range.
  size_t FirstIn(const char* text, size_t length) const {
    size_t at = 0;
#if defined(__SSE2__)
    for (; at + 16 <= length; at += 16) {
      const uint32_t mask = MaskOf16(text + at);
      if (mask != 0) return at + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    while (at < length && !Contains(text[at])) ++at;
    return at;
  }

 private:
#if defined(__SSE2__)
  // Bit i set when text[i] is in the set, for the 16 bytes from text.
  uint32_t MaskOf16(const char* text) const {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    __m128i hits = _mm_setzero_si128();
    for (const char byte : bytes_)
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)));
    return static_cast<uint32_t>(_mm_movemask_epi8(hits));
  }
#endif

  std::array<char, N> bytes_;
  std::array<bool, 256> members_{};
};

}  // namespace brenwick
