#include "learn/learned_message.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dictionary/token_dictionary.h"
#include "message/message_reader.h"
#include "message/parsed_message.h"
#include "message/tokenizer.h"
#include "operations/dictionary_reading.h"
#include "settings/filter_settings.h"
#include "text/line_reader.h"
#include "text/sha256.h"

namespace brenwick {
namespace {

// The blob's first byte: the form of what follows. A form of another number
// does not decode, so a journal written by a later form is never misread.
constexpr uint8_t TokensFormat = 1;
// A token's length is one byte; 0 is refused.
constexpr size_t MaxBlobTokenBytes = 255;
constexpr size_t CountBytes = 4;
// What the smallest token takes: its length byte, one byte of text and its
// occurrences. A count that the bytes left cannot hold is refused before
// anything is allocated for it.
constexpr size_t MinTokenRecordBytes = 1 + 1 + CountBytes;

void AppendUint32(std::string& out, uint32_t value) {
  for (size_t i = 0; i < CountBytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

uint32_t LoadUint32(std::string_view bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < CountBytes; ++i) {
    value |= uint32_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
  }
  return value;
}

// Whether the blob's form holds the token.
bool Encodable(const LearnedToken& token) {
  return !token.text.empty() && token.text.size() <= MaxBlobTokenBytes && token.occurrences > 0;
}

// Reads the blob front to back; every take checks that the bytes are there.
class BlobReader {
 public:
  explicit BlobReader(std::string_view blob) : rest_(blob) {}

  size_t Left() const { return rest_.size(); }
  bool TakeByte(uint8_t& value) {
    if (rest_.empty()) return false;
    value = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return true;
  }
  bool TakeUint32(uint32_t& value) {
    if (rest_.size() < CountBytes) return false;
    value = LoadUint32(rest_);
    rest_.remove_prefix(CountBytes);
    return true;
  }
  bool TakeBytes(size_t length, std::string_view& bytes) {
    if (rest_.size() < length) return false;
    bytes = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return true;
  }

 private:
  std::string_view rest_;
};

bool DecodeInto(std::string_view blob, std::vector<LearnedToken>& tokens) {
  BlobReader reader(blob);
  uint8_t format = 0;
  uint32_t count = 0;
  if (!reader.TakeByte(format) || format != TokensFormat || !reader.TakeUint32(count)) {
    return false;
  }
  if (count > reader.Left() / MinTokenRecordBytes) return false;
  tokens.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t length = 0;
    std::string_view text;
    uint32_t occurrences = 0;
    if (!reader.TakeByte(length) || length == 0 || !reader.TakeBytes(length, text) ||
        !reader.TakeUint32(occurrences)) {
      return false;
    }
    // Occurrences are a positive int32_t.
    if (occurrences == 0 || occurrences > uint32_t{INT32_MAX}) return false;
    tokens.push_back({std::string(text), static_cast<int32_t>(occurrences)});
  }
  return reader.Left() == 0;
}

}  // namespace

std::string IdentityText(const MessageIdentity& identity) {
  static constexpr char Digits[] = "0123456789abcdef";
  constexpr size_t ShownBytes = 8;
  std::string text;
  text.reserve(2 * ShownBytes);
  for (size_t i = 0; i < ShownBytes; ++i) {
    text.push_back(Digits[identity[i] >> 4]);
    text.push_back(Digits[identity[i] & 0x0F]);
  }
  return text;
}

LearnedMessage LearnMessage(std::string_view bytes, const FilterSettings& settings) {
  LearnedMessage learned;
  learned.reading = RunReading(settings);
  const bool stripHtml = settings.processHtml == 1;
  // On the heap: the record holds the text buffer and the whole token list.
  const auto message = std::make_unique<ParsedMessage>();
  {
    LineReader reader(bytes);
    ReadMessageLinesAs(MessageReading::Specified, reader, *message, stripHtml);
  }
  // The identity is of the specified reading's text under either reading, so
  // that a message keeps its identity whichever reading the run is of.
  learned.identity = Sha256({message->messageText, static_cast<size_t>(message->textLength)});

  if (learned.reading == MessageReading::Specified) {
    // As a training walk's reader prepares a message, then tokenizes it from
    // the grouping that every message after the walk's first meets.
    message->tokenCount = 0;
    message->tokenClass = SpamClass;
    TokenizeSettled(*message, Tokenizer::Training);
    learned.tokens.reserve(static_cast<size_t>(message->tokenCount));
    for (int32_t i = 0; i < message->tokenCount; ++i) {
      const MessageToken& token = message->tokens[static_cast<size_t>(i)];
      learned.tokens.push_back({std::string(token.Text()), token.spamCount});
    }
    return learned;
  }

  {
    LineReader reader(bytes);
    ReadMessageLinesAs(MessageReading::Full, reader, *message, stripHtml);
  }
  const TokenCounts& tokens = message->full.tokens;
  learned.tokens.reserve(static_cast<size_t>(tokens.Count()));
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const TokenCounts::Token token = tokens.At(i);
    learned.tokens.push_back({std::string(token.text), token.occurrences});
  }
  return learned;
}

std::string EncodeLearnedTokens(const std::vector<LearnedToken>& tokens) {
  uint32_t count = 0;
  size_t size = 1 + CountBytes;
  for (const LearnedToken& token : tokens) {
    if (!Encodable(token)) continue;
    ++count;
    size += 1 + token.text.size() + CountBytes;
  }
  std::string blob;
  blob.reserve(size);
  blob.push_back(static_cast<char>(TokensFormat));
  AppendUint32(blob, count);
  for (const LearnedToken& token : tokens) {
    if (!Encodable(token)) continue;
    blob.push_back(static_cast<char>(token.text.size()));
    blob.append(token.text);
    AppendUint32(blob, static_cast<uint32_t>(token.occurrences));
  }
  return blob;
}

bool DecodeLearnedTokens(std::string_view blob, std::vector<LearnedToken>& tokens) {
  tokens.clear();
  if (DecodeInto(blob, tokens)) return true;
  tokens.clear();
  return false;
}

}  // namespace brenwick
