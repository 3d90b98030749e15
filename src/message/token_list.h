// A message's token list: each distinct token once, in the order of its first
// occurrence, with its number of occurrences in the count that the list's
// tokenClass selects (hamCount when tokenClass is not 0, else spamCount).
// At most MessageTokenCapacity entries; later distinct tokens are dropped.
#pragma once

#include <cstdint>
#include <string_view>

#include "message/parsed_message.h"

namespace brenwick {

// Counts one occurrence of text (NUL-terminated) in the message's list:
// raises the count of the entry equal to it (bytes compared exactly), or
// appends a new entry with a count of 1, or drops the token when the list is
// full. Returns 0, changing nothing, for a text shorter than MinTokenLength or
// longer than MaxTokenLength characters; else 1.
int AddTokenToList(ParsedMessage& message, const char* text);

// Frees the text of every entry from 0 to tokenCount - 1 (they become empty).
// tokenCount is left as it is: the caller empties the list before reusing it.
// Returns 1.
int ReleaseTokenList(ParsedMessage& message);

// A hash index over a message's token list that answers AddTokenToList's
// "which entry equals this text" without comparing against every entry. It
// mirrors the list as the list was when the index was built, plus what is
// added through it; the results are exactly those of the plain search.
class TokenListIndex {
 public:
  explicit TokenListIndex(const ParsedMessage& message);

  // AddTokenToList through the index; text holds no NUL.
  int Add(ParsedMessage& message, std::string_view text);

 private:
  // Twice a power of two above the capacity keeps probe runs short.
  static constexpr uint32_t SlotCount = 1024;
  static_assert(SlotCount >= 2 * MessageTokenCapacity);

  // Entry number + 1 of each slot; 0 for a free slot.
  int16_t slots_[SlotCount] = {};
};

}  // namespace brenwick
