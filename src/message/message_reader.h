// Turns one message file (RFC 822 with optional MIME parts) into the plain
// text of its ParsedMessage: the subject first, then the body text.
//
// What contributes: the value of the last "Subject: " header line (its line end
// included); the whole body of a single-part message, decoded line by line by
// the header's transfer encoding; and the text/plain and text/html parts of a
// multipart message, descending into nested multipart/alternative parts, with
// HTML tags stripped from text/html parts when asked. Everything else is
// ignored. The text is capped at MessageTextLimit - 1 characters (see
// AppendMessageText). Malformed MIME never fails a read; it only yields less text.
//
// Lines are read as fgets reads them into a 2048-byte buffer: a longer physical
// line arrives as several lines. Header names, media types and delimiters
// compare ignoring the case of ASCII letters.
#pragma once

#include "message/message_reading.h"
#include "message/parsed_message.h"
#include "text/line_reader.h"

namespace brenwick {

class FileSystem;
struct SystemError;

// Deepest nesting of multipart levels read for text (the message's own level
// is 1); a multipart/alternative part that would open a deeper level is
// skipped like a non-text part, so no message can exhaust the stack.
inline constexpr int MaxMultipartLevels = 64;

// Reads the message file named by message.path into messageText and
// textLength, stripping HTML tags from text/html parts when stripHtml is set
// (the "Bayesian Process HTML" setting is exactly 1). Returns 0 when the file cannot be opened or
// a read of it fails midway (the text is then empty, nothing else is touched, and failure, when
// given, says why), else 1. The token list and tokenClass are left alone.
int ReadMessage(ParsedMessage& message, bool stripHtml, FileSystem& files,
                SystemError* failure = nullptr);

// ReadMessage over lines that the caller supplies (a file or a text in memory).
void ReadMessageLines(LineReader& reader, ParsedMessage& message, bool stripHtml);

// ReadMessage and ReadMessageLines by either reading: the specified one
// fills messageText, the full one lists the message's tokens in full.tokens
// (and sets readInFull; see full/full_reading.h), its text then empty.
int ReadMessageAs(MessageReading reading, ParsedMessage& message, bool stripHtml, FileSystem& files,
                  SystemError* failure = nullptr);
void ReadMessageLinesAs(MessageReading reading, LineReader& reader, ParsedMessage& message,
                        bool stripHtml);

}  // namespace brenwick
