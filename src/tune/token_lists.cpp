/*
 * Packs the tokens of many messages into one text buffer, one token array and one array of list
 * starts. The Append calls add a list's tokens, then push the next start, which also ends the list
 * just written, so lists_ holds one entry more than there are lists. At and Restore use those
 * starts to find a token's text again.
 */
#include "tune/token_lists.h"

#include <cstring>

#include "message/full/token_counts.h"
#include "message/parsed_message.h"

namespace brenwick {

static_assert(MaxTokenLength <= UINT8_MAX && FullTokenMaxBytes <= UINT8_MAX,
              "a stored token's length fits its byte");

// The offset is taken before the text is appended and counts from the start of the list still
// open: if that list began at byte 100 and texts_ holds 107, the token gets offset 7.
void TokenLists::AppendToken(std::string_view text, uint32_t hash, int32_t occurrences) {
  const size_t offset = texts_.size() - lists_.back().text;
  tokens_.push_back(
      {static_cast<uint32_t>(offset), hash, occurrences, static_cast<uint8_t>(text.size())});
  texts_.append(text);
}

void TokenLists::Append(const ParsedMessage& message) {
  for (int32_t i = 0; i < message.tokenCount; ++i) {
    const MessageToken& token = message.tokens[static_cast<size_t>(i)];
    AppendToken(token.Text(), token.Hash(),
                message.tokenClass != 0 ? token.hamCount : token.spamCount);
  }
  EndList();
}

void TokenLists::Append(const TokenCounts& tokens) {
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const TokenCounts::Token token = tokens.At(i);
    AppendToken(token.text, token.hash, token.occurrences);
  }
  EndList();
}

// Shifts other's starts by the end of this store: with a base of {3, 20}, an entry {2, 9} becomes
// {5, 29}. Entry 0 is skipped because the base already stands for it.
void TokenLists::Append(const TokenLists& other) {
  const Start base = lists_.back();
  texts_.append(other.texts_);
  tokens_.insert(tokens_.end(), other.tokens_.begin(), other.tokens_.end());
  lists_.reserve(lists_.size() + other.size());
  for (size_t list = 1; list < other.lists_.size(); ++list) {
    lists_.push_back({base.token + other.lists_[list].token, base.text + other.lists_[list].text});
  }
}

TokenLists::Stored TokenLists::At(size_t list, size_t i) const {
  const Token& token = tokens_[lists_[list].token + i];
  return {std::string_view(texts_).substr(lists_[list].text + token.offset, token.length),
          token.hash, token.occurrences};
}

void TokenLists::Restore(size_t list, int32_t tokenClass, ParsedMessage& message) const {
  message.tokenClass = tokenClass;
  message.tokenCount = 0;
  const char* const texts = texts_.data() + lists_[list].text;
  for (size_t i = lists_[list].token; i < lists_[list + 1].token; ++i) {
    const Token& stored = tokens_[i];
    MessageToken& token = message.tokens[static_cast<size_t>(message.tokenCount++)];
    std::memcpy(token.text, texts + stored.offset, stored.length);
    // Stored texts run into one another without terminators, so the end is written here;
    // token.text needs room for length + 1 bytes.
    token.text[stored.length] = '\0';
    token.textLength = stored.length;
    token.hamCount = tokenClass != 0 ? stored.occurrences : 0;
    token.spamCount = tokenClass != 0 ? 0 : stored.occurrences;
    token.inUse = 1;
    token.hash = stored.hash;
  }
}

}  // namespace brenwick
