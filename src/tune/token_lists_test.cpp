// The store of token lists: every list comes back as it went in, whichever
// reading made it and however stores were joined.
#include "tune/token_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/token_dictionary.h"
#include "message/full/full_reading.h"
#include "message/full/words.h"
#include "message/parsed_message.h"
#include "message/token_hash.h"
#include "message/tokenizer.h"

namespace brenwick {
namespace {

// A list as plain values, to compare a stored one against its source.
struct PlainToken {
  std::string text;
  uint32_t hash;
  int32_t occurrences;
  bool operator==(const PlainToken&) const = default;
};
using PlainList = std::vector<PlainToken>;

PlainList Stored(const TokenLists& lists, size_t list) {
  PlainList plain;
  for (size_t i = 0; i < lists.Count(list); ++i) {
    const TokenLists::Stored token = lists.At(list, i);
    plain.push_back({std::string(token.text), token.hash, token.occurrences});
  }
  return plain;
}

PlainList Plain(const TokenCounts& tokens) {
  PlainList plain;
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const TokenCounts::Token token = tokens.At(i);
    plain.push_back({std::string(token.text), token.hash, token.occurrences});
  }
  return plain;
}

// Messages of both readings: an empty one, tokens repeated, a subject of
// the longest words either reading keeps, and a URL, whose host gives a
// token of its own when read in full.
const char* const Messages[] = {
    "Subject: \n\n",
    "Subject: offer offer offer\n\nclick here to claim the offer now\n",
    "Subject: abcdefghijklmnopqrstuvwxyz0123 "
    "abcdefghijklmnopqrstuvwxyz0123456789abcd\n\nsee http://www.example.co.uk/path\n",
    "From: someone@example.com\nSubject: lunch\n\nlunch on friday? the report can wait\n",
};

class TokenListsTest : public ::testing::Test {
 protected:
  // The full reading's list of message m.
  const TokenCounts& ReadFull(size_t m) {
    ReadTextInFull(Messages[m], false, *full_);
    return full_->tokens;
  }
  // The scoring tokenizer's list of message m's text, counted in tokenClass.
  ParsedMessage& Tokenize(size_t m, int32_t tokenClass) {
    const std::string text = Messages[m];
    std::memcpy(message_->messageText, text.data(), text.size() + 1);
    message_->textLength = static_cast<int32_t>(text.size());
    message_->tokenCount = 0;
    message_->tokenClass = tokenClass;
    WordGrouping grouping;
    TokenizeForScoring(*message_, grouping);
    return *message_;
  }
  static PlainList Plain(const ParsedMessage& message) {
    PlainList plain;
    for (int32_t i = 0; i < message.tokenCount; ++i) {
      const MessageToken& token = message.tokens[static_cast<size_t>(i)];
      plain.push_back({std::string(token.Text()), token.Hash(),
                       message.tokenClass != 0 ? token.hamCount : token.spamCount});
    }
    return plain;
  }

  std::unique_ptr<FullReading> full_ = std::make_unique<FullReading>();
  std::unique_ptr<ParsedMessage> message_ = std::make_unique<ParsedMessage>();
};

TEST_F(TokenListsTest, EveryListComesBackAsItWentIn) {
  TokenLists fixed;
  TokenLists inFull;
  std::vector<PlainList> fixedLists;
  std::vector<PlainList> fullLists;
  for (size_t m = 0; m < std::size(Messages); ++m) {
    const ParsedMessage& message = Tokenize(m, m % 2 == 0 ? SpamClass : HamClass);
    fixed.Append(message);
    fixedLists.push_back(Plain(message));
    fullLists.push_back(brenwick::Plain(ReadFull(m)));
    inFull.Append(full_->tokens);
  }
  ASSERT_EQ(fixed.size(), std::size(Messages));
  ASSERT_EQ(inFull.size(), std::size(Messages));
  for (size_t m = 0; m < std::size(Messages); ++m) {
    EXPECT_EQ(Stored(fixed, m), fixedLists[m]) << Messages[m];
    EXPECT_EQ(Stored(inFull, m), fullLists[m]) << Messages[m];
    for (const PlainToken& token : fullLists[m]) {
      EXPECT_EQ(token.hash, TokenHash(token.text)) << token.text;
    }
  }
  // The longest word of each reading is kept whole.
  auto longest = [](const PlainList& list) {
    size_t length = 0;
    for (const PlainToken& token : list) length = std::max(length, token.text.size());
    return length;
  };
  EXPECT_EQ(longest(fixedLists[2]), static_cast<size_t>(MaxTokenLength));
  EXPECT_GE(longest(fullLists[2]), FullWordMaxBytes);
}

// A restored list counts its occurrences in the class asked for, whatever
// class it was stored from.
TEST_F(TokenListsTest, RestoreCountsInTheClassAskedFor) {
  TokenLists lists;
  lists.Append(Tokenize(1, SpamClass));
  const PlainList stored = Plain(*message_);
  for (const int32_t tokenClass : {SpamClass, HamClass}) {
    auto restored = std::make_unique<ParsedMessage>();
    lists.Restore(0, tokenClass, *restored);
    EXPECT_EQ(restored->tokenClass, tokenClass);
    EXPECT_EQ(Plain(*restored), stored);
    for (int32_t i = 0; i < restored->tokenCount; ++i) {
      const MessageToken& token = restored->tokens[static_cast<size_t>(i)];
      EXPECT_EQ(tokenClass == HamClass ? token.spamCount : token.hamCount, 0);
      EXPECT_EQ(token.inUse, 1);
      EXPECT_EQ(std::strlen(token.text), static_cast<size_t>(token.textLength));
    }
  }
}

// Stores joined one after another, empty ones among them, hold the lists of
// one store that took every message itself: each list's texts are found
// from its own start.
TEST_F(TokenListsTest, JoinedStoresHoldTheListsOfOneStore) {
  TokenLists whole;
  TokenLists parts[4];  // messages 0; none; 1 and 2; 3
  for (size_t m = 0; m < std::size(Messages); ++m) {
    whole.Append(ReadFull(m));
    parts[m == 0 ? 0 : m < 3 ? 2 : 3].Append(full_->tokens);
  }
  TokenLists joined;
  for (const TokenLists& part : parts) joined.Append(part);
  ASSERT_EQ(joined.size(), whole.size());
  for (size_t m = 0; m < whole.size(); ++m) {
    EXPECT_EQ(Stored(joined, m), Stored(whole, m)) << Messages[m];
  }
}

}  // namespace
}  // namespace brenwick
