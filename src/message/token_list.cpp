/*
 * Keeps a message's tokens in a fixed array in order of first occurrence and counts repeats in
 * place. A token is added either by comparing it with the listed entries in turn or through a hash
 * index. Both ways share the length check, the choice of count and the append step, so they build
 * the same list. The index stores entry numbers, not text, so it must be used with the message it
 * was built from, and it does not learn of entries appended without it.
 */
#include "message/token_list.h"

#include <cstring>

#include "message/token_hash.h"

namespace brenwick {
namespace {

bool LengthAccepted(size_t length) {
  return length >= static_cast<size_t>(MinTokenLength) &&
         length <= static_cast<size_t>(MaxTokenLength);
}

void CountOccurrence(const ParsedMessage& message, MessageToken& token) {
  if (message.tokenClass != 0) {
    ++token.hamCount;
  } else {
    ++token.spamCount;
  }
}

// Appends a new entry for text, whose TokenHash is hash, unless the list is
// full. Returns its number, or -1.
int32_t AppendEntry(ParsedMessage& message, std::string_view text, uint32_t hash) {
  if (message.tokenCount >= MessageTokenCapacity) return -1;
  MessageToken& token = message.tokens[static_cast<size_t>(message.tokenCount)];
  // Callers have put the length through LengthAccepted, which bounds this copy. The view need not
  // end in NUL, so the terminator is written separately.
  std::memcpy(token.text, text.data(), text.size());
  token.text[text.size()] = '\0';
  token.textLength = static_cast<int32_t>(text.size());
  token.hamCount = 0;
  token.spamCount = 0;
  token.inUse = 1;
  token.hash = hash;
  CountOccurrence(message, token);
  return message.tokenCount++;
}

}  // namespace

uint32_t MessageToken::ComputedHash() const { return TokenHash(Text()); }

int AddTokenToList(ParsedMessage& message, const char* text) {
  if (text == nullptr) return 0;
  const std::string_view token(text);
  if (!LengthAccepted(token.size())) return 0;
  for (int32_t i = 0; i < message.tokenCount; ++i) {
    MessageToken& entry = message.tokens[static_cast<size_t>(i)];
    if (entry.Text() == token) {
      CountOccurrence(message, entry);
      return 1;
    }
  }
  AppendEntry(message, token, TokenHash(token));
  return 1;
}

int ReleaseTokenList(ParsedMessage& message) {
  for (int32_t i = 0; i < message.tokenCount; ++i) {
    MessageToken& entry = message.tokens[static_cast<size_t>(i)];
    entry.text[0] = '\0';
    entry.textLength = 0;
  }
  return 1;
}

TokenListIndex::TokenListIndex(const ParsedMessage& message) {
  // The first of equal entries is the one a plain search finds; later equal
  // ones (a list built by hand) stay out of the index.
  for (int32_t i = 0; i < message.tokenCount; ++i) {
    const MessageToken& token = message.tokens[static_cast<size_t>(i)];
    const std::string_view text = token.Text();
    // Probing moves one slot at a time and wraps from 1023 to 0. It ends because the table has at
    // least twice as many slots as the list has entries.
    uint32_t slot = token.Hash() % SlotCount;
    while (slots_[slot] != 0 && message.tokens[slots_[slot] - 1].Text() != text) {
      slot = (slot + 1) % SlotCount;
    }
    if (slots_[slot] == 0) slots_[slot] = static_cast<int16_t>(i + 1);
  }
}

int TokenListIndex::Add(ParsedMessage& message, std::string_view text) {
  if (!LengthAccepted(text.size())) return 0;
  const uint32_t hash = TokenHash(text);
  uint32_t slot = hash % SlotCount;
  while (slots_[slot] != 0) {
    MessageToken& entry = message.tokens[static_cast<size_t>(slots_[slot] - 1)];
    if (entry.Text() == text) {
      CountOccurrence(message, entry);
      return 1;
    }
    slot = (slot + 1) % SlotCount;
  }
  const int32_t added = AppendEntry(message, text, hash);
  // A token dropped by a full list leaves its slot free, so its next occurrence probes to the same
  // slot and is dropped again.
  if (added >= 0) slots_[slot] = static_cast<int16_t>(added + 1);
  return 1;
}

}  // namespace brenwick
