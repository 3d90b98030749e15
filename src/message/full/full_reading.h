// Reading a message in full (calculation mode 3): the header fields that
// tell one sender's mail from another's, and the whole subject and body text
// decoded to UTF-8, cut into words (see words.h) and counted.
//
// What is read:
// - The top-level header fields, their encoded words decoded: each field's
//   name and the words of its value, except the fields that the receiving
//   system adds or that carry a verdict (see header_tokens.h), which would
//   teach the dictionary the mailbox a message was filed in, not the message.
// - Every text part at any multipart depth (up to MaxMultipartLevels),
//   and the text of attached messages, each decoded by its transfer encoding
//   and from its declared charset to UTF-8; HTML parts give their text and
//   their links (see html_text.h) when HTML is processed, else their source.
//   Other parts give the words of their Content-Type and Content-Disposition.
// - At most FullReadingByteLimit bytes of the message: text parts come first
//   in real mail, attachments after them.
#pragma once

#include <cstddef>
#include <string_view>

#include "message/full/token_counts.h"

namespace brenwick {

class LineReader;

inline constexpr size_t FullReadingByteLimit = size_t{4} << 20;
// What a thread keeps of each of its reading's buffers from one message to
// the next.
inline constexpr size_t FullReadingKeptBytes = size_t{256} << 10;

// The record of one message read in full: its tokens, reused message after
// message, so that their memory is allocated once. The bytes and texts a
// reading works on are its thread's own (full_reading.cpp), not the
// record's: a thread reads one message at a time, while a record is kept for
// each message read ahead, whose buffers would each be touched afresh.
struct FullReading {
  TokenCounts tokens;
};

// Reads the message that reader reads into work.tokens (emptied first).
// stripHtml: the "Bayesian Process HTML" setting is 1.
void ReadInFull(LineReader& reader, bool stripHtml, FullReading& work);

// ReadInFull of a message's bytes held in memory.
void ReadTextInFull(std::string_view message, bool stripHtml, FullReading& work);

}  // namespace brenwick
