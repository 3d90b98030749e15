// The working record of one message: its text (filled by the message reader)
// and its token list (filled by the tokenizers).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "message/full/full_reading.h"
#include "platform/path.h"

namespace brenwick {

// Capacity of a message's token list.
inline constexpr int32_t MessageTokenCapacity = 400;
// Longest token a list accepts; shorter than 3 characters is refused too.
inline constexpr int32_t MaxTokenLength = 30;
inline constexpr int32_t MinTokenLength = 3;
// The text buffer; text is appended only while it stays below MessageTextLimit
// characters.
inline constexpr size_t MessageTextSize = 16192;
inline constexpr int32_t MessageTextLimit = 16000;

// One entry of a message's token list. The count selected by the list's
// tokenClass holds the token's occurrences in the message.
struct MessageToken {
  // The token, NUL-terminated; the list owns it from AddTokenToList until
  // ReleaseTokenList. Held inline: a token never exceeds MaxTokenLength.
  char text[MaxTokenLength + 1] = {};
  int32_t textLength = 0;
  int32_t hamCount = 0;
  int32_t spamCount = 0;
  int32_t inUse = 0;
  // TokenHash of the text, kept by the list that made the entry; 0 when it
  // was never computed (an entry made by hand), and then also when the hash
  // happens to be 0. Read it through Hash().
  uint32_t hash = 0;

  std::string_view Text() const { return {text, static_cast<size_t>(textLength)}; }
  // The TokenHash of the text: the kept one, computed afresh when none is kept
  // (out of line, so that the common case stays small where it is inlined).
  uint32_t Hash() const { return hash != 0 ? hash : ComputedHash(); }
  uint32_t ComputedHash() const;
};

struct ParsedMessage {
  char messageText[MessageTextSize] = {};
  std::array<MessageToken, MessageTokenCapacity> tokens{};
  int32_t tokenCount = 0;
  int32_t textLength = 0;
  // The message file; set by the caller before reading.
  char path[PathSize] = {};
  // 0: occurrences count as spam; 1: as ham.
  int32_t tokenClass = 0;
  // Whether the message was last read in full: its tokens are then those of
  // full.tokens (each counting its occurrences in the class of tokenClass),
  // and messageText and the fixed list are not the message's.
  bool readInFull = false;
  FullReading full;
};

}  // namespace brenwick
