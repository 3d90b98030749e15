#include "message/tokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classifier/score_result.h"
#include "dictionary/token_dictionary.h"
#include "message/token_list.h"

namespace brenwick {
namespace {

// Characters collected for one token: a word is cut to CollectLimit
// characters, and a joining space may follow it.
constexpr int32_t CollectLimit = MaxTokenLength + 1;
// Fewer collected characters than this never make a token.
constexpr int32_t MinWordLength = 4;

// Characters that end a word in both tokenizers; the training one adds TAB.
constexpr std::array<char, 6> WordSeparators = {'\0', '\r', '\n', ' ', '<', '>'};

using SeparatorTable = std::array<bool, 256>;

constexpr SeparatorTable MakeSeparators(bool tabSeparates) {
  SeparatorTable table{};
  for (const char c : WordSeparators) table[static_cast<unsigned char>(c)] = true;
  table['\t'] = tabSeparates;
  return table;
}

constexpr SeparatorTable TrainingSeparators = MakeSeparators(true);
constexpr SeparatorTable ScoringSeparators = MakeSeparators(false);

// Reading 16 bytes from any position up to TokenScanLimit stays inside the text.
static_assert(TokenScanLimit + 16 <= static_cast<int32_t>(MessageTextSize));

// The first position from `position` on whose character separates words, or
// TokenScanLimit + 1 when there is none up to TokenScanLimit. On x86-64 the
// scan compares 16 characters a step; words are short, but a byte loop was
// the tokenizers' largest cost.
int32_t WordEnd(const char* text, int32_t position, const SeparatorTable& separators) {
#if defined(__SSE2__)
  // Without TAB as a separator its compare repeats the one with NUL.
  const __m128i tab = _mm_set1_epi8(separators['\t'] ? '\t' : '\0');
  __m128i wanted[WordSeparators.size()];
  for (size_t i = 0; i < WordSeparators.size(); ++i) wanted[i] = _mm_set1_epi8(WordSeparators[i]);
  for (; position + 16 <= TokenScanLimit + 1; position += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + position));
    __m128i hits = _mm_cmpeq_epi8(bytes, tab);
    for (const __m128i& separator : wanted)
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, separator));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return position + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (position <= TokenScanLimit && !separators[static_cast<unsigned char>(text[position])]) {
    ++position;
  }
  return position;
}

// The scan both tokenizers share. wordCount, when given, counts every token
// handed to the list.
//
// It goes a word at a time: a word's first CollectLimit characters are the
// collection, taken in place from the text; only a group being joined is
// copied, into `joined`, behind the earlier words and their joining spaces.
void Tokenize(ParsedMessage& message, TokenDictionary& dictionary, const SeparatorTable& separators,
              int32_t* wordCount) {
  TokenListIndex index(message);
  const char* const text = message.messageText;
  // Room for CollectLimit characters and a joining space.
  char joined[CollectLimit + 1];
  int32_t joinedLength = 0;  // 0 when no group is being joined

  for (int32_t position = 0;; ++position) {
    const int32_t start = position;
    position = WordEnd(text, position, separators);
    // A word still being collected when the scan ends is lost.
    if (position > TokenScanLimit) break;
    const int32_t wordLength = position - start;

    // Characters are collected while fewer than CollectLimit are held.
    std::string_view collection;
    if (joinedLength == 0) {
      collection = {text + start, static_cast<size_t>(std::min(wordLength, CollectLimit))};
    } else {
      const int32_t taken = std::max(0, std::min(wordLength, CollectLimit - joinedLength));
      std::memcpy(joined + joinedLength, text + start, static_cast<size_t>(taken));
      joinedLength += taken;
      collection = {joined, static_cast<size_t>(joinedLength)};
    }

    const int32_t length = static_cast<int32_t>(collection.size());
    if (length < MinWordLength || length > CollectLimit) {
      // Too short a word, or a group whose joining space came after a word
      // already cut to CollectLimit characters: dropped.
      joinedLength = 0;
    } else if (dictionary.groupCount < dictionary.groupLimit) {
      if (joinedLength == 0) std::memcpy(joined, collection.data(), collection.size());
      joined[length] = ' ';
      joinedLength = length + 1;
      ++dictionary.groupCount;
    } else {
      index.Add(message, collection);
      if (wordCount != nullptr) ++*wordCount;
      dictionary.groupCount = 1;
      joinedLength = 0;
    }
    if (text[position] == '\0') break;
  }
}

}  // namespace

int TokenizeForTraining(ParsedMessage& message, TokenDictionary& dictionary) {
  Tokenize(message, dictionary, TrainingSeparators, nullptr);
  return 1;
}

int TokenizeForScoring(ParsedMessage& message, TokenDictionary& dictionary, ScoreResult& result) {
  result.spamProduct = 0;
  result.hamProduct = 0;
  message.tokenCount = 0;
  message.tokenClass = 1;
  Tokenize(message, dictionary, ScoringSeparators, &result.wordCount);
  return 1;
}

}  // namespace brenwick
