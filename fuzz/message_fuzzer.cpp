// Any bytes as a message file: the specified reader (tags stripped and kept),
// then both tokenizers, and the reading in full (tags stripped and kept, from
// the text and through a line reader), checking what each leaves behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "message/full/full_reading.h"
#include "message/full/token_counts.h"
#include "message/message_reader.h"
#include "message/token_list.h"
#include "message/tokenizer.h"
#include "text/line_reader.h"

namespace {

using namespace brenwick;

void CheckList(const ParsedMessage& message) {
  if (message.tokenCount < 0 || message.tokenCount > MessageTokenCapacity) std::abort();
  std::unordered_set<std::string_view> seen;
  for (int32_t i = 0; i < message.tokenCount; ++i) {
    const MessageToken& token = message.tokens[static_cast<size_t>(i)];
    if (token.textLength < 4 || token.textLength > MaxTokenLength) std::abort();
    if (std::strlen(token.text) != static_cast<size_t>(token.textLength)) std::abort();
    if (token.hamCount + token.spamCount < 1 || token.inUse != 1) std::abort();
    // Each token is listed once: the index never misses a listed token.
    if (!seen.insert(token.Text()).second) std::abort();
  }
}

// What any message read in full leaves: at most FullTokenCapacity distinct
// tokens of 1 to FullTokenMaxBytes bytes, each listed once and found by its
// text, each counted at least once, the occurrences their sum.
void CheckFullTokens(const TokenCounts& tokens) {
  if (tokens.Count() < 0 || tokens.Count() > FullTokenCapacity) std::abort();
  std::unordered_set<std::string_view> seen;
  int64_t occurrences = 0;
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const TokenCounts::Token token = tokens.At(i);
    if (token.text.empty() || token.text.size() > FullTokenMaxBytes) std::abort();
    if (token.occurrences < 1) std::abort();
    if (!seen.insert(token.text).second) std::abort();
    if (tokens.OccurrencesOf(token.text) != token.occurrences) std::abort();
    occurrences += token.occurrences;
  }
  if (tokens.Occurrences() != occurrences) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* message = new ParsedMessage;
  // Reused from input to input, as a thread reuses it from message to message.
  static auto* full = new FullReading;
  const std::string_view content(reinterpret_cast<const char*>(data), size);

  for (const bool stripHtml : {true, false}) {
    LineReader reader(content);
    ReadMessageLines(reader, *message, stripHtml);
    if (message->textLength < 0 || message->textLength >= MessageTextLimit) std::abort();
    if (std::strlen(message->messageText) != static_cast<size_t>(message->textLength)) {
      std::abort();
    }

    // Vary the word grouping with the input: joined first groups included.
    WordGrouping grouping{static_cast<int32_t>(size % 3), static_cast<int32_t>(size / 3 % 2)};
    message->tokenCount = 0;
    message->tokenClass = stripHtml ? 1 : 0;
    TokenizeForTraining(*message, grouping);
    CheckList(*message);
    ReleaseTokenList(*message);

    const int32_t wordCount = TokenizeForScoring(*message, grouping);
    CheckList(*message);
    if (wordCount < message->tokenCount) std::abort();
    ReleaseTokenList(*message);

    ReadTextInFull(content, stripHtml, *full);
    CheckFullTokens(full->tokens);
  }

  LineReader fullReader(content);
  ReadInFull(fullReader, size % 2 == 0, *full);
  CheckFullTokens(full->tokens);
  return 0;
}
