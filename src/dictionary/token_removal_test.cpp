/*
 * Checks how counts are taken from dictionary tokens, and how an entry goes out of use and comes
 * back. The tests load entries directly, take counts away or add them again, then look at the
 * entry in memory, at what a save stores, or at both. An entry whose two counts reach 0 keeps its
 * slot and can still be found, but a save leaves it out until an in-use add gives it a count
 * again.
 */
#include "dictionary/token_removal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dictionary/token_dictionary.h"
#include "message/token_hash.h"
#include "test_support/dictionary_fixture.h"

namespace brenwick {
namespace {

using testing_support::StoredEntry;

constexpr int32_t Max = std::numeric_limits<int32_t>::max();

class TokenRemovalTest : public ::testing::Test, protected testing_support::DictionaryFixture {
 protected:
  // Saved looks the file up in the store under this same name, so the two must change together.
  void SetUp() override { SetDictionaryPath(dictionary(), "dict.txt", out); }
  void Load(const char* text, int32_t ham, int32_t spam) {
    AddLoadedEntry(dictionary(), text, static_cast<int32_t>(std::strlen(text)), ham, spam, out);
  }
  int Remove(const std::string& text, int32_t tokenClass, int32_t occurrences) {
    return RemoveTokenCounts(dictionary(), text, TokenHash(text), tokenClass, occurrences);
  }
  // The class reaches the add through addMode and not as an argument, so it has to be set before
  // the call.
  int AddInUse(const std::string& text, int32_t tokenClass, int32_t occurrences) {
    dictionary().addMode = tokenClass;
    return AddTokenCountsInUse(dictionary(), text, TokenHash(text), occurrences, context());
  }
  // Finds entries that are out of use too, which the tests need to read counts after a removal.
  // The token must already be in the index, since the result is dereferenced.
  const TokenEntry& Entry(const char* text) {
    const TokenEntry* entry = FindEntry(dictionary(), text, TokenHash(text));
    EXPECT_NE(entry, nullptr) << text;
    return *entry;
  }
  // The in-use entries as the next save keeps them.
  std::vector<StoredEntry> Saved() {
    EXPECT_EQ(SaveDictionary(dictionary(), context()), 1);
    return store.Stored("dict.txt")->entries;
  }
};

TEST_F(TokenRemovalTest, TakesFromOneClassNeverBelowZero) {
  struct Case {
    int32_t ham, spam, tokenClass, occurrences;
    int32_t expectedHam, expectedSpam, expectedInUse;
  };
  // In the first row 7 - 3 leaves 4 spam and ham stays 5. An entry goes out of use when both
  // counts are exactly 0, so the row that holds -3 and 0 stays in use.
  const Case cases[] = {
      {5, 7, SpamClass, 3, 5, 4, 1},
      {5, 7, HamClass, 3, 2, 7, 1},
      {5, 7, HamClass, 9, 0, 7, 1},    // clamped; spam keeps it in use
      {0, 7, SpamClass, 7, 0, 0, 0},   // both 0: out of use
      {0, 2, SpamClass, 5, 0, 0, 0},   // less held than taken
      {4, 0, HamClass, Max, 0, 0, 0},  // no wrap in the subtraction
      {Max, Max, SpamClass, 1, Max, Max - 1, 1},
      {5, 7, SpamClass, 0, 5, 7, 1},   // nothing taken
      {5, 7, SpamClass, -4, 5, 7, 1},  // taking less than nothing adds nothing
      {-3, 0, HamClass, 2, -3, 0, 1},  // a count below 0 is not raised
      {5, 7, 2, 3, 5, 7, 1},           // no such class
      {0, 0, SpamClass, 0, 0, 0, 0},   // a 0/0 entry a file held leaves too
  };
  for (const Case& c : cases) {
    // Each row loads the same token, so the table is emptied first to keep one row's counts out of
    // the next.
    ResetDictionary(dictionary());
    Load("token", c.ham, c.spam);
    const std::string what = "ham " + std::to_string(c.ham) + " spam " + std::to_string(c.spam) +
                             " class " + std::to_string(c.tokenClass) + " taking " +
                             std::to_string(c.occurrences);
    // The result is 1 whenever the token is found, even in the rows where nothing is taken.
    EXPECT_EQ(Remove("token", c.tokenClass, c.occurrences), 1) << what;
    EXPECT_EQ(Entry("token").hamCount, c.expectedHam) << what;
    EXPECT_EQ(Entry("token").spamCount, c.expectedSpam) << what;
    EXPECT_EQ(Entry("token").inUse, c.expectedInUse) << what;
  }
}

TEST_F(TokenRemovalTest, LeavesATokenTheIndexLacksAlone) {
  Load("kept", 1, 1);
  EXPECT_EQ(Remove("absent", SpamClass, 1), 0);
  EXPECT_EQ(Remove("Z", HamClass, 1), 0);  // the index's root key is no token
  EXPECT_EQ(dictionary().slotsUsed, 1);
  EXPECT_EQ(FindEntry(dictionary(), "absent", TokenHash("absent")), nullptr);
  EXPECT_EQ(Saved(), (std::vector<StoredEntry>{{"kept", 1, 1}}));
}

TEST_F(TokenRemovalTest, AnEntryTakenToZeroAndAddedAgainIsSaved) {
  Load("before", 2, 0);
  Load("gone", 0, 3);
  Load("back", 0, 3);
  Remove("gone", SpamClass, 3);
  Remove("back", SpamClass, 3);
  // StoredEntry lists spam before ham, the reverse of Load: 2 ham and 0 spam read back as 0, 2.
  EXPECT_EQ(Saved(), (std::vector<StoredEntry>{{"before", 0, 2}}));

  EXPECT_EQ(AddInUse("back", HamClass, 4), 1);
  EXPECT_EQ(AddInUse("new", SpamClass, 1), 1);
  EXPECT_EQ(Saved(), (std::vector<StoredEntry>{{"before", 0, 2}, {"back", 0, 4}, {"new", 1, 0}}));
  // The four are before, gone, back and new: gone still holds its slot although neither save
  // writes it.
  EXPECT_EQ(dictionary().slotsUsed, 4);  // "back" kept its slot
}

// The training commands keep a purged entry out for the rest of their walk;
// only the in-use form brings an entry back.
TEST_F(TokenRemovalTest, PlainAddKeepsAnEntryOutOfUse) {
  Load("purged", 5, 5);
  dictionary().entries[0].inUse = 0;
  dictionary().addMode = SpamClass;
  EXPECT_EQ(AddTokenCounts(dictionary(), "purged", TokenHash("purged"), 1, context()), 1);
  EXPECT_EQ(Entry("purged").inUse, 0);
  // The plain add still counts, 5 + 1, while the entry stays out of use.
  EXPECT_EQ(Entry("purged").spamCount, 6);
  EXPECT_EQ(AddInUse("purged", SpamClass, 1), 1);
  EXPECT_EQ(Entry("purged").inUse, 1);
}

TEST_F(TokenRemovalTest, AddingNothingToAnEmptiedEntryKeepsItOut) {
  Load("gone", 1, 0);
  Remove("gone", HamClass, 1);
  // The add reports success, but both counts are still 0, and that keeps the entry out.
  EXPECT_EQ(AddInUse("gone", SpamClass, 0), 1);
  EXPECT_EQ(Entry("gone").inUse, 0);
  EXPECT_EQ(Saved(), std::vector<StoredEntry>{});
}

TEST_F(TokenRemovalTest, AFullTableDropsTheTokenAsTrainingDoes) {
  std::string text;
  // Stops one entry short of DictionaryCapacity, which is already the point where adds are
  // refused.
  for (int32_t i = 0; i + 1 < DictionaryCapacity; ++i) {
    text = "t" + std::to_string(i);
    Load(text.c_str(), 0, 1);
  }
  Remove("t7", SpamClass, 1);
  // With the count at its limit, the adds below cannot make room by a cleanse.
  dictionary().cleanseCount = settings.cleanseLimit;
  // The token t7 still has its slot, yet it is refused like a new one and gains no ham.
  EXPECT_EQ(AddInUse("t7", HamClass, 1), 0);
  EXPECT_EQ(AddInUse("fresh", HamClass, 1), 0);
  EXPECT_EQ(Entry("t7").inUse, 0);
  EXPECT_EQ(Entry("t7").hamCount, 0);
  EXPECT_EQ(FindEntry(dictionary(), "fresh", TokenHash("fresh")), nullptr);
  EXPECT_EQ(dictionary().slotsUsed, DictionaryCapacity - 1);
  EXPECT_EQ(store.Saves(), 0);  // no cleanse ran
}

}  // namespace
}  // namespace brenwick
