// The one rule by which text enters a message's record: a piece is appended
// whole while the text stays below MessageTextLimit characters, and skipped
// otherwise (a later, shorter piece may still fit).
#pragma once

#include <cstring>

#include "message/parsed_message.h"

namespace brenwick {

// Appends length bytes of piece (which holds no NUL) when the text stays below
// MessageTextLimit characters. Returns whether it was appended.
inline bool AppendMessageText(ParsedMessage& message, const char* piece, size_t length) {
  if (static_cast<size_t>(message.textLength) + length >= MessageTextLimit) return false;
  std::memcpy(message.messageText + message.textLength, piece, length);
  message.textLength += static_cast<int32_t>(length);
  message.messageText[message.textLength] = '\0';
  return true;
}

inline bool AppendMessageText(ParsedMessage& message, const char* piece) {
  return AppendMessageText(message, piece, std::strlen(piece));
}

// Whether no piece of one character or more can be appended any more.
inline bool MessageTextFull(const ParsedMessage& message) {
  return message.textLength >= MessageTextLimit - 1;
}

}  // namespace brenwick
