#include "message/tokenizer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "message/token_list.h"
#include "text/byte_set.h"

namespace brenwick {
namespace {

// Characters collected for one token: a word is cut to CollectLimit
// characters, and a joining space may follow it.
constexpr int32_t CollectLimit = MaxTokenLength + 1;
// Fewer collected characters than this never make a token.
constexpr int32_t MinWordLength = 4;

// Characters that end a word: the scoring tokenizer keeps TAB inside words.
constexpr ByteSet<7> TrainingSeparators({'\0', '\r', '\n', ' ', '<', '>', '\t'});
constexpr ByteSet<6> ScoringSeparators({'\0', '\r', '\n', ' ', '<', '>'});

// Where the words of a text end: its separators, found a block of 64 bytes
// at a time, in order. Words of mail are a few bytes long, so a mask of a
// block's separators serves several words.
// Speed device 18 (bench/SPEED_DEVICES.md): without it -c text 1.08x, -v text 1.07x CPU.
template <size_t N>
class SeparatorScan {
 public:
  // The blocks cover the scanned characters, [0, TokenScanLimit].
  static constexpr int32_t BlockBytes = 64;
  static constexpr int32_t ScanEnd =
      (TokenScanLimit + 1 + BlockBytes - 1) / BlockBytes * BlockBytes;
  static_assert(static_cast<size_t>(ScanEnd) <= MessageTextSize,
                "the blocks stay within the message's text buffer");

  SeparatorScan(const char* text, const ByteSet<N>& separators)
      : text_(text), separators_(separators), mask_(separators.MaskOf64(text)) {}

  // The position of the first separator at or after position, or a
  // position past TokenScanLimit when there is none up to it. Positions
  // asked for never go back.
  int32_t NextFrom(int32_t position) {
    for (;;) {
      if (position < blockStart_ + BlockBytes) {
        const uint64_t ahead = mask_ >> (position - blockStart_);
        if (ahead != 0) return position + __builtin_ctzll(ahead);
      }
      blockStart_ += BlockBytes;
      if (blockStart_ >= ScanEnd) return ScanEnd;
      mask_ = separators_.MaskOf64(text_ + blockStart_);
      if (position < blockStart_) position = blockStart_;
    }
  }

 private:
  const char* const text_;
  const ByteSet<N>& separators_;
  int32_t blockStart_ = 0;
  uint64_t mask_;
};

// The scan both tokenizers share. Returns the number of tokens handed to the list.
//
// It goes a word at a time: a word's first CollectLimit characters are the
// collection, taken in place from the text; only a group being joined is
// copied, into `joined`, behind the earlier words and their joining spaces.
template <size_t N>
int32_t Tokenize(ParsedMessage& message, WordGrouping& grouping, const ByteSet<N>& separators) {
  TokenListIndex index(message);
  const char* const text = message.messageText;
  SeparatorScan scan(text, separators);
  // Room for CollectLimit characters and a joining space.
  char joined[CollectLimit + 1];
  int32_t joinedLength = 0;  // 0 when no group is being joined
  int32_t handed = 0;

  for (int32_t position = 0;; ++position) {
    const int32_t start = position;
    // The word runs to the next separator within the first TokenScanLimit + 1 characters.
    position = scan.NextFrom(position);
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
    } else if (grouping.groupCount < grouping.groupLimit) {
      if (joinedLength == 0) std::memcpy(joined, collection.data(), collection.size());
      joined[length] = ' ';
      joinedLength = length + 1;
      ++grouping.groupCount;
    } else {
      index.Add(message, collection);
      ++handed;
      grouping.groupCount = 1;
      joinedLength = 0;
    }
    if (text[position] == '\0') break;
  }
  return handed;
}

}  // namespace

int TokenizeForTraining(ParsedMessage& message, WordGrouping& grouping) {
  Tokenize(message, grouping, TrainingSeparators);
  return 1;
}

int32_t TokenizeForScoring(ParsedMessage& message, WordGrouping& grouping) {
  message.tokenCount = 0;
  message.tokenClass = 1;
  return Tokenize(message, grouping, ScoringSeparators);
}

int32_t TokenizeWith(ParsedMessage& message, Tokenizer tokenizer, WordGrouping& grouping) {
  // A message read in full comes with its tokens, every word its own.
  if (message.readInFull) return message.full.tokens.Occurrences();
  return tokenizer == Tokenizer::Scoring ? TokenizeForScoring(message, grouping)
                                         : Tokenize(message, grouping, TrainingSeparators);
}

int32_t TokenizeSettled(ParsedMessage& message, Tokenizer tokenizer) {
  WordGrouping settled = SettledGrouping;
  return TokenizeWith(message, tokenizer, settled);
}

}  // namespace brenwick
