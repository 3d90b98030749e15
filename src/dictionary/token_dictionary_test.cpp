/*
 * Checks the token dictionary from outside: how tokens are counted, looked up, loaded, refused
 * when the table is full, listed on release and saved. The tests build tokens by hand, feed them
 * in through the training or the loading call, then read the result back through a lookup probe,
 * the entry table or the captured output. The dictionary, settings, output sink and store come
 * from the fixture, and addMode must be set before an add because it selects which of a token's
 * two counts is used.
 */
#include "dictionary/token_dictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "message/parsed_message.h"
#include "test_support/dictionary_fixture.h"

namespace brenwick {
namespace {

// textLength is measured on the copied text, so the two agree. strncpy writes the terminating NUL
// that strlen needs only when text is shorter than MaxTokenLength, so keep test texts short.
MessageToken Token(const char* text, int32_t ham, int32_t spam) {
  MessageToken token;
  std::strncpy(token.text, text, MaxTokenLength);
  token.textLength = static_cast<int32_t>(std::strlen(token.text));
  token.hamCount = ham;
  token.spamCount = spam;
  token.inUse = 1;
  return token;
}

class TokenDictionaryTest : public ::testing::Test, protected testing_support::DictionaryFixture {
 protected:
  // Returns 1 when the token was counted and 0 when it was refused.
  int Add(const MessageToken& token) { return AddTokenCounts(dictionary(), token, context()); }
};

TEST_F(TokenDictionaryTest, AddsCountsOfTheCurrentClass) {
  // Mode 0 takes only the spam count and mode 1 only the ham count. The 9 here and the 9 two adds
  // later must therefore vanish, leaving "pills" with spam 3 and ham 2.
  dictionary().addMode = 0;
  EXPECT_EQ(Add(Token("pills", 9, 3)), 1);
  dictionary().addMode = 1;
  EXPECT_EQ(Add(Token("pills", 2, 9)), 1);
  EXPECT_EQ(Add(Token("Pills", 1, 0)), 1);
  EXPECT_EQ(dictionary().slotsUsed, 2);

  // The -1 counts can't come from the dictionary, so a lookup that failed to overwrite them would
  // show.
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

TEST_F(TokenDictionaryTest, TrainingSaturatesCountsAtTheBound) {
  constexpr int32_t Max = std::numeric_limits<int32_t>::max();
  // Loading sets both counts directly, ham to Max - 1 and spam to Max - 2, which puts them next to
  // the bound without billions of adds.
  AddLoadedEntry(dictionary(), "worn", 4, Max - 1, Max - 2, out);
  dictionary().addMode = 1;
  // Max - 1 + 5 would overflow int32_t, so the ham count has to stop at Max.
  EXPECT_EQ(Add(Token("worn", 5, 0)), 1);
  dictionary().addMode = 0;
  // This add still fits and gives Max - 1; the next one adds Max to that and must saturate.
  EXPECT_EQ(Add(Token("worn", 0, 1)), 1);
  EXPECT_EQ(Add(Token("worn", 0, Max)), 1);
  MessageToken probe = Token("worn", -1, -1);
  EXPECT_EQ(LookupToken(dictionary(), probe), 1);
  EXPECT_EQ(probe.hamCount, Max);
  EXPECT_EQ(probe.spamCount, Max);
}

TEST_F(TokenDictionaryTest, LookupOfAnAbsentTokenZeroesItsCounts) {
  MessageToken probe = Token("absent", 5, 6);
  EXPECT_EQ(LookupToken(dictionary(), probe), 0);
  EXPECT_EQ(probe.hamCount, 0);
  EXPECT_EQ(probe.spamCount, 0);
  // The index root already holds the key "Z" with slot -1, so finding the key is not enough:
  // without an entry the token still counts as absent.
  probe = Token("Z", 5, 6);
  EXPECT_EQ(LookupToken(dictionary(), probe), 0);
}

TEST_F(TokenDictionaryTest, LoadedEntriesKeepTheFirstLineAndTokenZ) {
  AddLoadedEntry(dictionary(), "Z", 1, 4, 5, out);
  AddLoadedEntry(dictionary(), "word", 4, 1, 2, out);
  // A repeated text neither takes a slot nor adds to the counts: 1 and 2 stay, not 8 and 10.
  AddLoadedEntry(dictionary(), "word", 4, 7, 8, out);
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
  // Ten tokens too many, tok200000 to tok200009, yet the notice below is expected once.
  for (int i = 0; i < DictionaryCapacity + 10; ++i) {
    std::snprintf(text, sizeof text, "tok%d", i);
    AddLoadedEntry(dictionary(), text, static_cast<int32_t>(std::strlen(text)), 1, 2, out);
  }
  AddLoadedEntry(dictionary(), "tok5", 4, 9, 9, out);  // present: no complaint, no change
  EXPECT_EQ(dictionary().slotsUsed, DictionaryCapacity);
  EXPECT_EQ(out.Take(),
            "\nDictionary full: only the first 200000 tokens are loaded; the rest are left "
            "out.\n");
  // The last token that fits and the first one left out, to pin the boundary exactly.
  MessageToken probe = Token("tok199999", 0, 0);
  EXPECT_EQ(LookupToken(dictionary(), probe), 1);
  probe = Token("tok200000", 0, 0);
  EXPECT_EQ(LookupToken(dictionary(), probe), 0);
}

TEST_F(TokenDictionaryTest, AFullTableTriesACleanseAndDropsTheToken) {
  char text[16];
  dictionary().addMode = 0;
  // Training stops one slot short of the capacity that loading can fill, so this loop takes every
  // slot an add may use.
  for (int i = 0; i < DictionaryCapacity - 1; ++i) {
    std::snprintf(text, sizeof text, "tok%d", i);
    ASSERT_EQ(Add(Token(text, 0, 1)), 1);
  }
  EXPECT_EQ(out.Take(), "");
  // Full at 199,999 slots, with no cleanse left in this walk: new and existing
  // tokens alike are refused.
  dictionary().cleanseCount = settings.cleanseLimit;
  EXPECT_EQ(Add(Token("fresh", 0, 1)), 0);
  EXPECT_EQ(Add(Token("tok1", 0, 1)), 0);
  // The fill printed nothing, so both stars come from the two refused adds.
  EXPECT_EQ(out.Take(), "**");
  EXPECT_EQ(dictionary().slotsUsed, DictionaryCapacity - 1);
}

TEST_F(TokenDictionaryTest, ReleaseListsTheIndexAndKeepsTheCounters) {
  dictionary().addMode = 1;
  dictionary().hamMessages = 3;
  // Arrival order shapes the listing: "Apple" sorts before the root "Z" and goes left, "mango"
  // goes right, and "melon" goes right of "mango". Pre-order then prints Apple ahead of mango,
  // although mango came first.
  Add(Token("mango", 1, 0));
  Add(Token("Apple", 1, 0));
  Add(Token("melon", 1, 0));
  out.Take();
  EXPECT_EQ(ReleaseDictionary(dictionary(), context()), 1);
  EXPECT_EQ(out.Take(),
            "Releasing Dictionary...\nElement: Z\nElement: Apple\nElement: mango\n"
            "Element: melon\nDictionary Released.\n");
  EXPECT_EQ(dictionary().slotsUsed, 3);
  EXPECT_EQ(dictionary().hamMessages, 3);
  EXPECT_EQ(dictionary().entries[0].text, nullptr);
}

TEST_F(TokenDictionaryTest, ReleaseSavesFirstInTrainingMode) {
  std::strcpy(dictionary().path, "release-saves.txt");
  Add(Token("kept", 0, 1));
  settings.trainingMode = 1;
  ReleaseDictionary(dictionary(), context());
  EXPECT_EQ(out.Take(),
            "Saving Dictionary...\nDictionary Saved.\nReleasing Dictionary...\nElement: Z\n"
            "Element: kept\nDictionary Released.\n");
  ASSERT_NE(store.Stored("release-saves.txt"), nullptr);
  // Only a spam count was added, so the first number of a stored entry is spam and the second ham.
  const std::vector<testing_support::StoredEntry> kept = {{"kept", 1, 0}};
  EXPECT_EQ(store.Stored("release-saves.txt")->entries, kept);
}

TEST_F(TokenDictionaryTest, AFailedSaveIsNotCalledSaved) {
  std::strcpy(dictionary().path, "release-fails.txt");
  Add(Token("kept", 0, 1));
  settings.trainingMode = 1;
  store.FailSaves(true);
  // A failed save doesn't stop the release: the result is still 1 and the listing follows the
  // error.
  EXPECT_EQ(ReleaseDictionary(dictionary(), context()), 1);
  EXPECT_EQ(out.Take(),
            "Saving Dictionary...\nSaving Dictionary Failed: cannot write \"release-fails.txt\" "
            "(test)\nReleasing Dictionary...\nElement: Z\nElement: kept\nDictionary Released.\n");
}

TEST_F(TokenDictionaryTest, AddMessageTokensAddsTheWholeList) {
  auto message = std::make_unique<ParsedMessage>();
  message->tokens[0] = Token("first", 0, 2);
  message->tokens[1] = Token("second", 0, 1);
  // A text repeated within one message is summed into its entry, 2 + 3 = 5, and takes no second
  // slot.
  message->tokens[2] = Token("first", 0, 3);
  message->tokenCount = 3;
  dictionary().addMode = 0;
  EXPECT_EQ(AddMessageTokens(*message, dictionary(), context()), 1);
  EXPECT_EQ(dictionary().slotsUsed, 2);
  EXPECT_EQ(dictionary().entries[0].spamCount, 5);
}

TEST_F(TokenDictionaryTest, APathThatDoesNotFitIsRefusedNotCut) {
  // The longest path that fits, 1023 bytes, leaves one byte of PathSize for the NUL.
  const std::string fits(PathSize - 1, 'p');
  EXPECT_EQ(SetDictionaryPath(dictionary(), fits.c_str(), out), 1);
  EXPECT_EQ(std::string(dictionary().path), fits);
  // The source is the dictionary's own buffer here, so setting the path must survive full overlap.
  EXPECT_EQ(SetDictionaryPath(dictionary(), dictionary().path, out), 1);
  EXPECT_EQ(std::string(dictionary().path), fits);

  const std::string tooLong(PathSize, 'q');
  EXPECT_EQ(SetDictionaryPath(dictionary(), tooLong.c_str(), out), 0);
  EXPECT_EQ(out.Text(),
            "Dictionary path refused: it is 1024 bytes long, at most 1023 are "
            "allowed (\"" +
                std::string(60, 'q') + "...\")\n");
  // A refusal clears the earlier path instead of keeping it.
  EXPECT_EQ(std::string(dictionary().path), "");
}

}  // namespace
}  // namespace brenwick
