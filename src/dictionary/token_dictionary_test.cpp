#include "dictionary/token_dictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "message/parsed_message.h"
#include "platform/console.h"
#include "settings/filter_settings.h"

namespace brenwick {
namespace {

MessageToken Token(const char* text, int32_t ham, int32_t spam) {
  MessageToken token;
  std::strncpy(token.text, text, MaxTokenLength);
  token.textLength = static_cast<int32_t>(std::strlen(token.text));
  token.hamCount = ham;
  token.spamCount = spam;
  token.inUse = 1;
  return token;
}

class TokenDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dictionary_ = std::make_unique<TokenDictionary>();
    ResetDictionary(*dictionary_);
  }
  TokenDictionary& dictionary() { return *dictionary_; }

  ConsoleCapture capture_;
  std::unique_ptr<TokenDictionary> dictionary_;
};

TEST_F(TokenDictionaryTest, AddsCountsOfTheCurrentClass) {
  dictionary().addMode = 0;
  EXPECT_EQ(AddTokenCounts(dictionary(), Token("pills", 9, 3)), 1);
  dictionary().addMode = 1;
  EXPECT_EQ(AddTokenCounts(dictionary(), Token("pills", 2, 9)), 1);
  EXPECT_EQ(AddTokenCounts(dictionary(), Token("Pills", 1, 0)), 1);
  EXPECT_EQ(dictionary().slotsUsed, 2);

  MessageToken probe = Token("pills", -1, -1);
  EXPECT_EQ(LookupToken(dictionary(), probe), 1);
  EXPECT_EQ(probe.spamCount, 3);
  EXPECT_EQ(probe.hamCount, 2);
  probe = Token("Pills", -1, -1);
  EXPECT_EQ(LookupToken(dictionary(), probe), 1);
  EXPECT_EQ(probe.hamCount, 1);
  EXPECT_EQ(probe.spamCount, 0);
  EXPECT_STREQ(dictionary().entries[0].text, "pills");
  EXPECT_EQ(dictionary().entries[0].inUse, 1);
}

TEST_F(TokenDictionaryTest, LookupOfAnAbsentTokenZeroesItsCounts) {
  MessageToken probe = Token("absent", 5, 6);
  EXPECT_EQ(LookupToken(dictionary(), probe), 0);
  EXPECT_EQ(probe.hamCount, 0);
  EXPECT_EQ(probe.spamCount, 0);
  probe = Token("Z", 5, 6);
  EXPECT_EQ(LookupToken(dictionary(), probe), 0);
}

TEST_F(TokenDictionaryTest, LoadedEntriesKeepTheFirstLineAndTokenZ) {
  AddLoadedEntry(dictionary(), "Z", 1, 4, 5);
  AddLoadedEntry(dictionary(), "word", 4, 1, 2);
  AddLoadedEntry(dictionary(), "word", 4, 7, 8);
  EXPECT_EQ(dictionary().slotsUsed, 2);
  MessageToken probe = Token("Z", 0, 0);
  EXPECT_EQ(LookupToken(dictionary(), probe), 1);
  EXPECT_EQ(probe.hamCount, 4);
  probe = Token("word", 0, 0);
  LookupToken(dictionary(), probe);
  EXPECT_EQ(probe.hamCount, 1);
  EXPECT_EQ(probe.spamCount, 2);
}

TEST_F(TokenDictionaryTest, LoadingBeyondTheCapacityKeepsTheFirstTokensAndSaysSoOnce) {
  char text[16];
  for (int i = 0; i < DictionaryCapacity + 10; ++i) {
    std::snprintf(text, sizeof text, "tok%d", i);
    AddLoadedEntry(dictionary(), text, static_cast<int32_t>(std::strlen(text)), 1, 2);
  }
  AddLoadedEntry(dictionary(), "tok5", 4, 9, 9);  // present: no complaint, no change
  EXPECT_EQ(dictionary().slotsUsed, DictionaryCapacity);
  EXPECT_EQ(capture_.Take(),
            "\nDictionary full: only the first 200000 tokens are loaded; the rest are left "
            "out.\n");
  MessageToken probe = Token("tok199999", 0, 0);
  EXPECT_EQ(LookupToken(dictionary(), probe), 1);
  probe = Token("tok200000", 0, 0);
  EXPECT_EQ(LookupToken(dictionary(), probe), 0);
}

TEST_F(TokenDictionaryTest, AFullTableTriesACleanseAndDropsTheToken) {
  char text[16];
  dictionary().addMode = 0;
  for (int i = 0; i < DictionaryCapacity - 1; ++i) {
    std::snprintf(text, sizeof text, "tok%d", i);
    ASSERT_EQ(AddTokenCounts(dictionary(), Token(text, 0, 1)), 1);
  }
  EXPECT_EQ(capture_.Take(), "");
  // Full at 199,999 slots, with no cleanse left in this walk: new and existing
  // tokens alike are refused.
  dictionary().cleanseCount = Settings().cleanseLimit;
  EXPECT_EQ(AddTokenCounts(dictionary(), Token("fresh", 0, 1)), 0);
  EXPECT_EQ(AddTokenCounts(dictionary(), Token("tok1", 0, 1)), 0);
  EXPECT_EQ(capture_.Take(), "**");
  EXPECT_EQ(dictionary().slotsUsed, DictionaryCapacity - 1);
}

TEST_F(TokenDictionaryTest, ReleaseListsTheIndexAndKeepsTheCounters) {
  dictionary().addMode = 1;
  dictionary().hamMessages = 3;
  AddTokenCounts(dictionary(), Token("mango", 1, 0));
  AddTokenCounts(dictionary(), Token("Apple", 1, 0));
  AddTokenCounts(dictionary(), Token("melon", 1, 0));
  capture_.Take();
  EXPECT_EQ(ReleaseDictionary(dictionary()), 1);
  EXPECT_EQ(capture_.Take(),
            "Releasing Dictionary...\nElement: Z\nElement: Apple\nElement: mango\n"
            "Element: melon\nDictionary Released.\n");
  EXPECT_EQ(dictionary().slotsUsed, 3);
  EXPECT_EQ(dictionary().hamMessages, 3);
  EXPECT_EQ(dictionary().entries[0].text, nullptr);
}

TEST_F(TokenDictionaryTest, ReleaseSavesFirstInTrainingMode) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "brenwick-release-saves.txt").string();
  std::strcpy(dictionary().path, path.c_str());
  Settings().trainingMode = 1;
  ReleaseDictionary(dictionary());
  Settings().trainingMode = 0;
  EXPECT_EQ(capture_.Take(),
            "Saving Dictionary...\nDictionary Saved.\nReleasing Dictionary...\nElement: Z\n"
            "Dictionary Released.\n");
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove(path);
}

TEST_F(TokenDictionaryTest, AddMessageTokensAddsTheWholeList) {
  auto message = std::make_unique<ParsedMessage>();
  message->tokens[0] = Token("first", 0, 2);
  message->tokens[1] = Token("second", 0, 1);
  message->tokens[2] = Token("first", 0, 3);
  message->tokenCount = 3;
  dictionary().addMode = 0;
  EXPECT_EQ(AddMessageTokens(*message, dictionary()), 1);
  EXPECT_EQ(dictionary().slotsUsed, 2);
  EXPECT_EQ(dictionary().entries[0].spamCount, 5);
}

}  // namespace
}  // namespace brenwick
