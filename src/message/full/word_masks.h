// The separators of the full reading's words (words.h) and the lead bytes of
// its long UTF-8 characters, found 64 bytes at a time as bit masks, for
// AddWords: a mask of a block serves the several words in it, where a test
// of each byte would branch at every word's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "message/full/words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brenwick {

namespace word_masks_detail {

// The separators as ranges of bytes, less the bytes kept inside words:
// what the SIMD comparisons test.
struct ByteRange {
  unsigned char first;
  unsigned char last;
};
inline constexpr ByteRange SeparatorRanges[] = {
    {0x00, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7F}};
inline constexpr char KeptInside[] = {'!', '$', '\'', '-', '.', '_'};

constexpr bool InRanges(unsigned char byte) {
  bool separator = false;
  for (const ByteRange& range : SeparatorRanges) {
    separator = separator || (byte >= range.first && byte <= range.last);
  }
  for (const char kept : KeptInside)
    separator = separator && byte != static_cast<unsigned char>(kept);
  return separator;
}

constexpr bool RangesAreTheSeparators() {
  for (int byte = 0; byte < 256; ++byte) {
    if (InRanges(static_cast<unsigned char>(byte)) !=
        words_detail::Separators[static_cast<size_t>(byte)]) {
      return false;
    }
  }
  return true;
}
static_assert(RangesAreTheSeparators(), "the ranges describe IsWordSeparator exactly");

}  // namespace word_masks_detail

// The first byte of a UTF-8 character of three or four bytes, from which on
// AddWords looks for the scripts written without spaces.
inline constexpr unsigned char LongCharacterLead = 0xE0;

struct WordMasks {
  uint64_t separators;  // bit i: IsWordSeparator(text[i])
  uint64_t leads;       // bit i: text[i] is LongCharacterLead or above
};

inline constexpr size_t WordMaskBytes = 64;

// Speed device 32 (bench/SPEED_DEVICES.md): without it -c and -v in mode 3 1.09-1.15x.
// The masks of the WordMaskBytes bytes from text.
inline WordMasks WordMasksOf(const char* text) {
  WordMasks masks{0, 0};
#if defined(__SSE2__)
  using word_masks_detail::KeptInside;
  using word_masks_detail::SeparatorRanges;
  static_assert(std::size(SeparatorRanges) == 4 && std::size(KeptInside) == 6);
  const auto set = [](unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); };
  const __m128i first[4] = {set(SeparatorRanges[0].first), set(SeparatorRanges[1].first),
                            set(SeparatorRanges[2].first), set(SeparatorRanges[3].first)};
  const __m128i span[4] = {set(SeparatorRanges[0].last - SeparatorRanges[0].first),
                           set(SeparatorRanges[1].last - SeparatorRanges[1].first),
                           set(SeparatorRanges[2].last - SeparatorRanges[2].first),
                           set(SeparatorRanges[3].last - SeparatorRanges[3].first)};
  const __m128i kept[6] = {set(KeptInside[0]), set(KeptInside[1]), set(KeptInside[2]),
                           set(KeptInside[3]), set(KeptInside[4]), set(KeptInside[5])};
  const __m128i lead = set(LongCharacterLead);
  // In range r when block - first, unsigned, is at most last - first.
  const auto inRange = [&](__m128i block, int r) {
    const __m128i offset = _mm_sub_epi8(block, first[r]);
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, span[r]), offset);
  };
  const auto is = [&](__m128i block, int k) { return _mm_cmpeq_epi8(block, kept[k]); };
  for (size_t at = 0; at < WordMaskBytes; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i ranges = _mm_or_si128(_mm_or_si128(inRange(block, 0), inRange(block, 1)),
                                        _mm_or_si128(inRange(block, 2), inRange(block, 3)));
    const __m128i keptInside =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(is(block, 0), is(block, 1)), is(block, 2)),
                     _mm_or_si128(_mm_or_si128(is(block, 3), is(block, 4)), is(block, 5)));
    const __m128i separators = _mm_andnot_si128(keptInside, ranges);
    const __m128i leads = _mm_cmpeq_epi8(_mm_max_epu8(block, lead), block);
    masks.separators |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(separators))} << at;
    masks.leads |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(leads))} << at;
  }
#else
  for (size_t at = 0; at < WordMaskBytes; ++at) {
    masks.separators |= uint64_t{IsWordSeparator(text[at])} << at;
    masks.leads |= uint64_t{static_cast<unsigned char>(text[at]) >= LongCharacterLead} << at;
  }
#endif
  return masks;
}

}  // namespace brenwick
