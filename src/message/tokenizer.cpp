#include "message/tokenizer.h"

#include <array>
#include <string_view>

#include "classifier/score_result.h"
#include "dictionary/token_dictionary.h"
#include "message/token_list.h"

namespace brenwick {
namespace {

// Characters collected for one token: a word is cut to CollectLimit
// characters, and a joining space may follow it.
constexpr int32_t CollectLimit = MaxTokenLength + 1;
// Fewer collected characters than this never make a token.
constexpr int32_t MinWordLength = 4;

using SeparatorTable = std::array<bool, 256>;

constexpr SeparatorTable MakeSeparators(bool tabSeparates) {
  SeparatorTable table{};
  for (const char c : {'\0', '\r', '\n', ' ', '<', '>'}) {
    table[static_cast<unsigned char>(c)] = true;
  }
  table['\t'] = tabSeparates;
  return table;
}

constexpr SeparatorTable TrainingSeparators = MakeSeparators(true);
constexpr SeparatorTable ScoringSeparators = MakeSeparators(false);

// The scan both tokenizers share. wordCount, when given, counts every token
// handed to the list.
void Tokenize(ParsedMessage& message, TokenDictionary& dictionary, const SeparatorTable& separators,
              int32_t* wordCount) {
  // Room for CollectLimit characters and a joining space.
  char collected[CollectLimit + 1];
  int32_t length = 0;
  TokenListIndex index(message);
  const char* text = message.messageText;

  for (int32_t position = 0; position <= TokenScanLimit; ++position) {
    const char c = text[position];
    if (!separators[static_cast<unsigned char>(c)]) {
      if (length < CollectLimit) collected[length++] = c;
      continue;
    }
    if (length < MinWordLength || length > CollectLimit) {
      // Too short a word, or a group whose joining space came after a word
      // already cut to CollectLimit characters: dropped.
      length = 0;
    } else if (dictionary.groupCount < dictionary.groupLimit) {
      collected[length++] = ' ';
      ++dictionary.groupCount;
    } else {
      index.Add(message, std::string_view(collected, static_cast<size_t>(length)));
      if (wordCount != nullptr) ++*wordCount;
      dictionary.groupCount = 1;
      length = 0;
    }
    if (c == '\0') break;
  }
}

}  // namespace

int TokenizeForTraining(ParsedMessage& message, TokenDictionary& dictionary) {
  Tokenize(message, dictionary, TrainingSeparators, nullptr);
  return 1;
}

int TokenizeForScoring(ParsedMessage& message, TokenDictionary& dictionary, ScoreResult& result) {
  result.spamProduct = 0;
  result.hamProduct = 0;
  message.tokenCount = 0;
  message.tokenClass = 1;
  Tokenize(message, dictionary, ScoringSeparators, &result.wordCount);
  return 1;
}

}  // namespace brenwick
