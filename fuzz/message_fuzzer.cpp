// Any bytes as a message file: the reader (tags stripped and kept), then both
// tokenizers, checking what each leaves behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "message/message_reader.h"
#include "message/token_list.h"
#include "message/tokenizer.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* message = new ParsedMessage;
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
  }
  return 0;
}
