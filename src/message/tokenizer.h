// Cuts the beginning of a message's text into tokens and counts them in the
// message's token list.
//
// A word is a run of token characters between separators; only the first
// TokenScanLimit + 1 characters of the text are looked at. A word of 4 to 30
// characters is a token, taken as it is (no case folding, punctuation kept).
// Words are collected into groups of the grouping's groupLimit: while its
// groupCount is below groupLimit, a finished word gets a joining space and the
// next word is appended to it (that is how the first token of a training run
// comes to be two words); otherwise the collection goes to the list and
// groupCount becomes 1. The grouping belongs to the dictionary being trained
// or scored against and carries over from one message to the next.
//
// Separators: NUL, CR, LF, space, "<" and ">"; the training tokenizer also
// separates at tab, the scoring one takes a tab as a token character.
#pragma once

#include <cstdint>

#include "message/parsed_message.h"

namespace brenwick {

// The word grouping of the tokenizers: words per token, and words in the
// current group.
struct WordGrouping {
  int32_t groupLimit = 0;
  int32_t groupCount = 0;
};

// Whether a grouping is settled: groups of at most one word, none begun.
// From a settled grouping every word is a token of its own, so the
// tokenizers make the same tokens from every settled grouping. With groups of
// at most one word, a walk's grouping settles at its first word and stays
// settled.
constexpr bool IsSettled(WordGrouping grouping) {
  return grouping.groupLimit <= 1 && grouping.groupCount >= grouping.groupLimit;
}

// A settled grouping of single words: the training walk's once its first
// word is made.
inline constexpr WordGrouping SettledGrouping{1, 1};

// The grouping a settled grouping becomes over a message whose tokenizing
// handed `handed` tokens to the list.
constexpr WordGrouping SettledAfter(WordGrouping grouping, int32_t handed) {
  return handed > 0 ? WordGrouping{grouping.groupLimit, 1} : grouping;
}

// The two tokenizers.
enum class Tokenizer { Training, Scoring };

// The last position of the text the tokenizers look at.
inline constexpr int32_t TokenScanLimit = 4096;

// Tokenizes messageText into the message's list, which the caller prepared
// (tokenCount 0, tokenClass the class being trained). Returns 1.
int TokenizeForTraining(ParsedMessage& message, WordGrouping& grouping);

// Empties the list, sets tokenClass to 1 (occurrences are counted in
// hamCount) and tokenizes messageText. Returns the number of tokens handed to
// the list, whether the list took them or not.
int32_t TokenizeForScoring(ParsedMessage& message, WordGrouping& grouping);

// Tokenizes with the given tokenizer and grouping, the list prepared as that
// tokenizer's function asks. Returns the number of tokens handed to the list;
// for a message read in full, which comes with its tokens and has no word
// grouping, the occurrences it lists (the grouping is left as it is).
int32_t TokenizeWith(ParsedMessage& message, Tokenizer tokenizer, WordGrouping& grouping);

// Tokenizes with the given tokenizer from a settled grouping, for a message
// whose grouping is not known yet (see IsSettled), the list prepared as that
// tokenizer's function asks. Returns the number of tokens handed to the list.
int32_t TokenizeSettled(ParsedMessage& message, Tokenizer tokenizer);

}  // namespace brenwick
