/*
 * Checks the tokenizers and the token list with hand-worked examples and with a randomized
 * comparison against a slow model. The fixture writes a text into a message, empties the list,
 * runs a tokenizer with a chosen grouping and reads the list back as pairs, checking each entry's
 * fields on the way. The model's tokens go through AddTokenToList while the tokenizers add through
 * the index, so the comparison also holds the two ways of adding against each other. Message and
 * grouping outlive a run, so a test can inspect them or tokenize more text onto the same list.
 */
#include "message/tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "message/token_hash.h"
#include "message/token_list.h"

namespace brenwick {
namespace {

using Tokens = std::vector<std::pair<std::string, int32_t>>;

class TokenizerTest : public ::testing::Test {
 protected:
  // Puts text into the message (as the reader would) and empties the list.
  void SetText(const std::string& text) {
    // Strictly less, because the terminating NUL needs a byte of its own in the buffer.
    ASSERT_LT(text.size(), MessageTextSize);
    std::memcpy(message_->messageText, text.data(), text.size());
    message_->messageText[text.size()] = '\0';
    message_->textLength = static_cast<int32_t>(text.size());
    // Only the count is reset. The old entries stay in the array, so a test can bring them back by
    // restoring tokenCount.
    message_->tokenCount = 0;
  }

  // The list as (text, occurrences) pairs, checking that the other count is 0.
  Tokens List() const {
    Tokens tokens;
    for (int32_t i = 0; i < message_->tokenCount; ++i) {
      const MessageToken& token = message_->tokens[static_cast<size_t>(i)];
      EXPECT_EQ(token.inUse, 1);
      EXPECT_EQ(token.textLength, static_cast<int32_t>(std::strlen(token.text)));
      // The dictionary looks the token up by the hash the list keeps.
      EXPECT_EQ(token.hash, TokenHash(token.Text())) << token.text;
      // A new entry starts with both counts at 0 and the class does not change during a run, so a
      // nonzero count on the other side means an occurrence was filed wrongly.
      const bool ham = message_->tokenClass != 0;
      EXPECT_EQ(ham ? token.spamCount : token.hamCount, 0) << token.text;
      tokens.emplace_back(token.text, ham ? token.hamCount : token.spamCount);
    }
    return tokens;
  }

  // The default grouping of 1 and 1 joins nothing, so each accepted word is a token of its own; a
  // groupCount of 0 makes the first word wait for the next. tokenClass is left as the test set it.
  Tokens Train(const std::string& text, int32_t groupLimit = 1, int32_t groupCount = 1) {
    SetText(text);
    grouping_ = {groupLimit, groupCount};
    EXPECT_EQ(TokenizeForTraining(*message_, grouping_), 1);
    return List();
  }

  Tokens Score(const std::string& text, int32_t groupLimit = 1, int32_t groupCount = 1) {
    SetText(text);
    grouping_ = {groupLimit, groupCount};
    // Starts from the other class, so that the check after the run shows the tokenizer itself set
    // it to 1.
    message_->tokenClass = 0;
    wordCount_ = TokenizeForScoring(*message_, grouping_);
    EXPECT_EQ(message_->tokenClass, 1);
    return List();
  }

  std::unique_ptr<ParsedMessage> message_ = std::make_unique<ParsedMessage>();
  WordGrouping grouping_;
  // Tokens the last Score handed to the list.
  int32_t wordCount_ = 0;
};

struct TokenCase {
  const char* what;
  std::string text;
  int32_t groupLimit;
  int32_t groupCount;
  Tokens tokens;
  // The grouping carries over to the next message, so its state after the run is part of the
  // expected result.
  int32_t groupCountAfter;
};

// Two of the cases, traced: in "Cheap  pills now" the first space turns the group into "Cheap "
// and raises groupCount to 1; the second space ends an empty word, so "Cheap " is handed over with
// its space. The 35-character word is cut to 31 and its joining space makes 32, so "tail" finds no
// room, the group is dropped as too long, and "word" is the first token.
TEST_F(TokenizerTest, CutsWordsAndGroupsThem) {
  const std::string word30(30, 'w');
  const TokenCase cases[] = {
      {"short words give nothing", "Cheap pills\nBuy now\n", 1, 1, {{"Cheap", 1}, {"pills", 1}}, 1},
      {"the first group of a command joins two words",
       "Cheap pills\nBuy now\n",
       1,
       0,
       {{"Cheap pills", 1}},
       1},
      {"a second separator ends a group after its space",
       "Cheap  pills now\n",
       1,
       0,
       {{"Cheap ", 1}, {"pills", 1}},
       1},
      {"groupLimit 0 joins nothing", "Cheap pills\n", 0, 0, {{"Cheap", 1}, {"pills", 1}}, 1},
      {"a lone last word is lost with its joining space", "ab cd efgh", 1, 0, {}, 1},
      {"a first word of 31 characters or more takes the next word with it",
       std::string(35, 'x') + " tail word",
       1,
       0,
       {{"word", 1}},
       1},
      {"occurrences count; case matters",
       "hello hello Hello hello",
       1,
       1,
       {{"hello", 3}, {"Hello", 1}},
       1},
      {"4 to 30 characters",
       "abc abcd " + word30 + " " + word30 + "x " + std::string(40, 'y'),
       1,
       1,
       {{"abcd", 1}, {word30, 1}},
       1},
      {"punctuation stays; tags separate",
       "one,two two. <b>bold</b>",
       1,
       1,
       {{"one,two", 1}, {"two.", 1}, {"bold", 1}},
       1},
      {"tab separates in training", "alpha\tbeta", 1, 1, {{"alpha", 1}, {"beta", 1}}, 1},
      {"other bytes are token characters",
       "caf\xE9\x01 \x1A\x1A\x1A\x1A",
       1,
       1,
       {{"caf\xE9\x01", 1}, {"\x1A\x1A\x1A\x1A", 1}},
       1},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(Train(c.text, c.groupLimit, c.groupCount), c.tokens) << c.what;
    EXPECT_EQ(grouping_.groupCount, c.groupCountAfter) << c.what;
  }
}

// In the second text four words are handed over: both "abcd", the 31-character word and the
// 40-character one cut to 31. The list accepts at most 30 characters, so only "abcd" remains,
// counted twice.
TEST_F(TokenizerTest, ScoringKeepsTabsInTokensAndCountsWords) {
  EXPECT_EQ(Score("alpha\tbeta"), (Tokens{{"alpha\tbeta", 1}}));
  EXPECT_EQ(wordCount_, 1);
  // 31- and 40-character words are handed over (and refused by the list).
  EXPECT_EQ(Score("abcd " + std::string(31, 'x') + " " + std::string(40, 'y') + " abcd"),
            (Tokens{{"abcd", 2}}));
  EXPECT_EQ(wordCount_, 4);
  // A joining step hands nothing over.
  EXPECT_EQ(Score("Cheap pills\nBuy now\n", 1, 0), (Tokens{{"Cheap pills", 1}}));
  EXPECT_EQ(wordCount_, 1);
}

// List reads the count that the class selects and expects the other to be 0, so equal results
// under both classes show that the occurrences moved from one count to the other.
TEST_F(TokenizerTest, CountsInTheClassOfTheList) {
  message_->tokenClass = 0;
  EXPECT_EQ(Train("spam spam word"), (Tokens{{"spam", 2}, {"word", 1}}));  // in spamCount
  message_->tokenClass = 1;
  EXPECT_EQ(Train("spam spam word"), (Tokens{{"spam", 2}, {"word", 1}}));  // in hamCount
}

TEST_F(TokenizerTest, ListsAtMost400DistinctTokens) {
  std::string text;
  for (int i = 0; i < MessageTokenCapacity + 1; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "w%03d ", i);
    text += word;
  }
  // The loop makes 401 words, w000 to w400, and two more follow, so 403 are handed over. w400
  // meets a full list both times and is dropped, while w000 is already listed and rises to 2.
  Tokens tokens = Score(text + "w000 w400");
  ASSERT_EQ(message_->tokenCount, MessageTokenCapacity);
  EXPECT_EQ(tokens.front(), (std::pair<std::string, int32_t>("w000", 2)));
  EXPECT_EQ(tokens.back(), (std::pair<std::string, int32_t>("w399", 1)));
  EXPECT_EQ(wordCount_, MessageTokenCapacity + 3);
  Score(text);
  EXPECT_EQ(wordCount_, MessageTokenCapacity + 1);
}

TEST_F(TokenizerTest, ScansOnlyTheFirst4097Characters) {
  const std::string word = "abcdefgh";
  // The word ends at position 4095 and the separator at 4096 is still seen.
  EXPECT_EQ(Train(std::string(4088, ' ') + word + " next"), (Tokens{{word, 1}}));
  // The word runs across position 4096: lost.
  EXPECT_EQ(Train(std::string(4090, ' ') + word + " "), (Tokens{}));
  // Nothing from position 4097 on.
  EXPECT_EQ(Train(std::string(4097, ' ') + word), (Tokens{}));
  // A text of exactly 4096 characters ends with its NUL at position 4096.
  EXPECT_EQ(Train(std::string(4092, ' ') + "abcd"), (Tokens{{"abcd", 1}}));
}

TEST_F(TokenizerTest, ContinuesAListThatAlreadyHoldsTokens) {
  Train("first second");
  SetText("second third second");
  // The second run builds its index from these two entries, so "second" is found there and goes
  // from 1 to 3, and only "third" is appended.
  message_->tokenCount = 2;  // keep the list of the first text
  TokenizeForTraining(*message_, grouping_);
  EXPECT_EQ(List(), (Tokens{{"first", 1}, {"second", 3}, {"third", 1}}));
}

// The tokenizing rules one character at a time, as plainly as they can be
// put: the model the word-at-a-time scan must match.
struct ModelRun {
  // Holds the tokens in the order they were handed over, repeats included, along with 31-character
  // ones that the list will refuse. Its size is therefore comparable with wordCount_, not with
  // tokenCount.
  std::vector<std::string> handedOver;
  int32_t groupCount;
};

ModelRun TokenizeModel(const std::string& text, bool tabSeparates, int32_t groupLimit,
                       int32_t groupCount) {
  ModelRun run{{}, groupCount};
  std::string collected;
  for (size_t position = 0; position <= 4096; ++position) {
    // Positions past the end read as NUL, which stands for the terminator in the message buffer.
    const char c = position < text.size() ? text[position] : '\0';
    const bool separator = c == '\0' || c == '\r' || c == '\n' || c == ' ' || c == '<' ||
                           c == '>' || (tabSeparates && c == '\t');
    if (!separator) {
      if (collected.size() < 31) collected += c;
      continue;
    }
    // Characters stop being added at 31, so a longer collection arises only when a joining space
    // was put after one that already held 31.
    if (collected.size() <= 3 || collected.size() > 31) {
      collected.clear();
    } else if (run.groupCount < groupLimit) {
      // The collection is kept, not cleared, so the next word is appended behind the space.
      collected += ' ';
      ++run.groupCount;
    } else {
      run.handedOver.push_back(collected);
      run.groupCount = 1;
      collected.clear();
    }
    // Tested after the word has been dealt with, so a word that ends at the terminator is still
    // handed over.
    if (c == '\0') break;
  }
  return run;
}

TEST_F(TokenizerTest, MatchesTheCharacterByCharacterModel) {
  // The fixed seed makes every run try the same texts, so a mismatch can be reproduced.
  std::mt19937 random(20020902);
  // Tab and space appear twice and are drawn twice as often. The index below leaves out the
  // literal's own NUL, which would end the text early.
  const char alphabet[] = "aAbB1.,=\t\t  \n\r<>\xE9";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // About half the texts are short; the others run from 4000 to about 4200 characters and so end
    // on either side of the scan limit at position 4096.
    const size_t length = random() % 2 == 0 ? random() % 120 : 4000 + random() % 200;
    // Long words now and then, so that cutting and dropping happen.
    const size_t wordScale = 1 + random() % 40;
    while (text.size() < length) {
      if (random() % wordScale == 0) text += ' ';
      text += alphabet[random() % (sizeof alphabet - 1)];
    }
    // Limits 0 to 2 with counts 0 or 1 cover groupings that join nothing, one word or two.
    const int32_t groupLimit = static_cast<int32_t>(random() % 3);
    const int32_t groupCount = static_cast<int32_t>(random() % 2);
    const bool scoring = random() % 2 == 0;
    const ModelRun model = TokenizeModel(text, !scoring, groupLimit, groupCount);

    auto expected = std::make_unique<ParsedMessage>();
    expected->tokenClass = 1;
    for (const std::string& token : model.handedOver) AddTokenToList(*expected, token.c_str());
    message_->tokenClass = 1;
    const Tokens tokens =
        scoring ? Score(text, groupLimit, groupCount) : Train(text, groupLimit, groupCount);
    // List reads message_, so the expected message is swapped in for the comparison and swapped
    // out again afterwards.
    std::swap(message_, expected);
    ASSERT_EQ(tokens, List()) << text;
    std::swap(message_, expected);
    ASSERT_EQ(grouping_.groupCount, model.groupCount) << text;
    if (scoring) {
      ASSERT_EQ(wordCount_, static_cast<int32_t>(model.handedOver.size()));
    }
  }
}

TEST(AddTokenToList, TakesTokensOf3To30Characters) {
  auto message = std::make_unique<ParsedMessage>();
  message->tokenClass = 1;
  EXPECT_EQ(AddTokenToList(*message, "ab"), 0);
  EXPECT_EQ(AddTokenToList(*message, std::string(31, 'x').c_str()), 0);
  EXPECT_EQ(message->tokenCount, 0);
  EXPECT_EQ(AddTokenToList(*message, "abc"), 1);
  EXPECT_EQ(message->tokens[0].hash, TokenHash("abc"));
  EXPECT_EQ(AddTokenToList(*message, std::string(30, 'x').c_str()), 1);
  EXPECT_EQ(AddTokenToList(*message, "abc"), 1);
  EXPECT_EQ(AddTokenToList(*message, "ABC"), 1);
  ASSERT_EQ(message->tokenCount, 3);
  EXPECT_STREQ(message->tokens[0].text, "abc");
  EXPECT_EQ(message->tokens[0].hamCount, 2);
  EXPECT_EQ(message->tokens[2].hamCount, 1);

  // A full list drops new tokens and still counts listed ones.
  message->tokenCount = 0;
  for (int i = 0; i < MessageTokenCapacity; ++i) {
    AddTokenToList(*message, std::to_string(1000 + i).c_str());
  }
  EXPECT_EQ(AddTokenToList(*message, "new token"), 1);
  EXPECT_EQ(AddTokenToList(*message, "1399"), 1);
  EXPECT_EQ(message->tokenCount, MessageTokenCapacity);
  EXPECT_EQ(message->tokens[MessageTokenCapacity - 1].hamCount, 2);

  // The list is full here, so the release reaches every entry the loop below reads.
  EXPECT_EQ(ReleaseTokenList(*message), 1);
  EXPECT_EQ(message->tokenCount, MessageTokenCapacity);
  for (const MessageToken& token : message->tokens) {
    EXPECT_STREQ(token.text, "");
    EXPECT_EQ(token.textLength, 0);
  }
}

}  // namespace
}  // namespace brenwick
