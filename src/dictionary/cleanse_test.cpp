/*
 * Runs the cleanse on its own over a small table, then through AddTokenCounts on a table with one
 * slot left. Entries go in through AddLoadedEntry, and the store can be told to fail saves or
 * loads. Together the tests fix the order of purge, save, release and reload, and what table and
 * store hold when that chain stops at the limit, the save or the reload.
 */
#include "dictionary/cleanse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "message/parsed_message.h"
#include "test_support/dictionary_fixture.h"

namespace brenwick {
namespace {

using testing_support::StoredEntry;

class CleanseTest : public ::testing::Test, protected testing_support::DictionaryFixture {
 protected:
  void SetUp() override { SetDictionaryPath(dictionary(), "dict.txt", out); }
  void Load(const char* text, int32_t ham, int32_t spam) {
    AddLoadedEntry(dictionary(), text, static_cast<int32_t>(std::strlen(text)), ham, spam, out);
  }
};

TEST_F(CleanseTest, PurgesSavesReleasesAndReloadsACompactTable) {
  dictionary().spamMessages = 100;
  dictionary().hamMessages = 80;
  Load("alpha", 1, 0);  // seen once
  Load("beta", 35, 2);
  Load("gamma", 0, 40);
  Load("delta", 8, 10);  // shares 0.1 and 0.1

  // alpha sums to 1, below 2, and goes in the first pass; its significance of 1/80 = 0.0125 spares
  // it the second. delta has 8/80 - 10/100 = 0 and goes in the second. beta (0.4175) and gamma
  // (0.4) stay.
  EXPECT_EQ(CleanseDictionary(dictionary(), context()), 1);
  // The release still lists alpha and delta, because a purge clears inUse and leaves the index
  // nodes alone.
  EXPECT_EQ(out.Text(),
            "Clensing Dictionary\n"
            "Purged 1 items (Total Sum < 2)\n"
            "Purged 1 items (Significance < 0.000500)\n"
            "Releasing Dictionary...\n"
            "Element: Z\nElement: alpha\nElement: beta\nElement: gamma\nElement: delta\n"
            "Dictionary Released.\n"
            "Loading Dictionary...\n"
            "Dictionary Loaded.\n");
  const testing_support::StoredDictionary* stored = store.Stored("dict.txt");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->spamMessages, 100);
  EXPECT_EQ(stored->hamMessages, 80);
  // StoredEntry puts spam before ham, the reverse of Load: beta went in as 35, 2.
  EXPECT_EQ(stored->entries, (std::vector<StoredEntry>{{"beta", 2, 35}, {"gamma", 40, 0}}));
  EXPECT_EQ(dictionary().cleanseCount, 1);
  EXPECT_EQ(dictionary().slotsUsed, 2);
  EXPECT_STREQ(dictionary().entries[0].text, "beta");
  // The reload hands out slots afresh, so gamma moves from slot 2 to slot 1; a slot number does
  // not survive a cleanse.
  EXPECT_STREQ(dictionary().entries[1].text, "gamma");
  EXPECT_EQ(dictionary().spamMessages, 100);
  EXPECT_EQ(IndexFind(dictionary().indexRoot, "alpha"), -1);
  EXPECT_EQ(IndexFind(dictionary().indexRoot, "gamma"), 1);
}

TEST_F(CleanseTest, DoesNothingOnceTheLimitIsReached) {
  Load("alpha", 1, 0);
  // alpha's sum of 1 would get it purged, so its flag staying 1 shows that no pass ran.
  dictionary().cleanseCount = settings.cleanseLimit;
  EXPECT_EQ(CleanseDictionary(dictionary(), context()), 1);
  EXPECT_EQ(out.Text(), "");
  EXPECT_EQ(dictionary().cleanseCount, settings.cleanseLimit);
  EXPECT_EQ(dictionary().entries[0].inUse, 1);
  EXPECT_EQ(store.Saves(), 0);
}

// A save that fails must not be followed by a reload of the stored older
// content over the work of the walk: the table stays in memory, full, and the
// token that found no room is dropped.
TEST_F(CleanseTest, AFailedSaveKeepsTheFullTableInMemory) {
  dictionary().hamMessages = 10;
  dictionary().spamMessages = 10;
  char text[16];
  // AddTokenCounts cleanses once slotsUsed + 1 reaches the capacity, so 199999 entries suffice.
  // Each sums to 1 but has a significance of 1/10, so the first pass takes them all and the second
  // none.
  for (int32_t i = 0; i < DictionaryCapacity - 1; ++i) {
    const int length = std::snprintf(text, sizeof text, "t%d", i);
    AddLoadedEntry(dictionary(), text, length, 1, 0, out);
  }
  MessageToken token;
  std::strcpy(token.text, "newcomer");
  token.textLength = 8;
  token.spamCount = 1;
  store.Store("dict.txt", {1, 1, {{"older", 5, 5}}});
  store.FailSaves(true);

  EXPECT_EQ(AddTokenCounts(dictionary(), token, context()), 0);
  EXPECT_EQ(out.Text(),
            "*Clensing Dictionary\n"
            "Purged 199999 items (Total Sum < 2)\n"
            "Purged 0 items (Significance < 0.000500)\n"
            "Saving Dictionary Failed: cannot write \"dict.txt\" (test)\n");
  EXPECT_EQ(dictionary().slotsUsed, DictionaryCapacity - 1);
  EXPECT_STREQ(dictionary().entries[DictionaryCapacity - 2].text, "t199998");
  EXPECT_EQ(IndexFind(dictionary().indexRoot, "t5"), 5);
  EXPECT_EQ(IndexFind(dictionary().indexRoot, "older"), -1);
  // The capacity check comes before the index insert, so a dropped token leaves no node behind.
  EXPECT_EQ(IndexFind(dictionary().indexRoot, "newcomer"), -1);
  EXPECT_EQ(dictionary().cleanseCount, 1);
}

// The reload after a cleanse's save fails: what is left is only part of the
// stored dictionary, and nothing saves it over the file the cleanse wrote.
TEST_F(CleanseTest, AFailedReloadIsNeverSavedOver) {
  char text[16];
  for (int32_t i = 0; i < DictionaryCapacity - 1; ++i) {
    const int length = std::snprintf(text, sizeof text, "t%d", i);
    // Even numbers sum to 2 and stay, odd ones sum to 1 and go, which leaves 100000 to save.
    AddLoadedEntry(dictionary(), text, length, i % 2 == 0 ? 2 : 1, 0, out);
  }
  store.FailLoads(true);
  MessageToken token;
  std::strcpy(token.text, "newcomer");
  token.textLength = 8;
  token.spamCount = 1;
  EXPECT_EQ(AddTokenCounts(dictionary(), token, context()), 1);
  ASSERT_NE(store.Stored("dict.txt"), nullptr);
  const size_t kept = store.Stored("dict.txt")->entries.size();
  EXPECT_EQ(kept, static_cast<size_t>(DictionaryCapacity / 2));
  EXPECT_TRUE(dictionary().loadedInPart);
  // Drops the cleanse's own lines, so the next Take shows the refusal alone.
  out.Take();
  EXPECT_EQ(SaveDictionary(dictionary(), context()), 0);
  EXPECT_EQ(out.Take(),
            "Dictionary not saved: dict.txt was loaded only in part; it is left unchanged.\n");
  EXPECT_EQ(store.Stored("dict.txt")->entries.size(), kept);
}

}  // namespace
}  // namespace brenwick
