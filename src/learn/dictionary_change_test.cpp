/*
 * Runs changes on small dictionaries and compares the result with counts worked out by hand, or
 * with a second dictionary brought to the same state another way. Where the entries left over
 * matter, the dictionary is saved and the stored form compared, because an entry whose counts are
 * both 0 keeps its slot in memory and is missing only from the save. Changes applied to one
 * dictionary build on each other, so the order of the calls is part of each case.
 */
#include "learn/dictionary_change.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "message/token_hash.h"
#include "test_support/dictionary_fixture.h"

namespace brenwick {
namespace {

using testing_support::StoredDictionary;
using testing_support::StoredEntry;

// The id stays 0, which does no harm here: ApplyChange and NewSlotsOf don't read it, and the order
// of the calls stands in for the journal's order.
DictionaryChange Change(int32_t removeFrom, int32_t addTo, std::vector<LearnedToken> tokens,
                        MessageReading reading = MessageReading::Specified) {
  DictionaryChange change;
  change.removeFrom = removeFrom;
  change.addTo = addTo;
  change.reading = reading;
  change.tokens = std::move(tokens);
  return change;
}

// A message with tokens the dictionary below holds in both classes, in one,
// and not at all.
const std::vector<LearnedToken> Message = {
    {"shared", 2}, {"hamonly", 1}, {"spamonly", 3}, {"newone", 1}, {"newtwo", 4}};

class DictionaryChangeTest : public ::testing::Test {
 protected:
  // The starting point of the tests that need a dictionary with content: 4 spam and 6 ham
  // messages, with tokens held in both classes, in ham alone and in spam alone. "other" is in no
  // change, so it shows that entries a change doesn't name keep their counts.
  struct Trained : testing_support::DictionaryFixture {
    Trained() {
      SetDictionaryPath(dictionary(), "dict.txt", out);
      dictionary().spamMessages = 4;
      dictionary().hamMessages = 6;
      Load("shared", 5, 7);
      Load("hamonly", 3, 0);
      Load("spamonly", 0, 9);
      Load("other", 1, 1);
    }
    // Ham comes before spam here, while a StoredEntry lists spam before ham: Load("hamonly", 3, 0)
    // is saved as {"hamonly", 0, 3}.
    void Load(const char* text, int32_t ham, int32_t spam) {
      AddLoadedEntry(dictionary(), text, static_cast<int32_t>(std::strlen(text)), ham, spam, out);
    }
    void Apply(const DictionaryChange& change) { ApplyChange(dictionary(), change, context()); }
    // Returns a copy, so that a test can keep an earlier save and go on changing and saving the
    // same dictionary.
    StoredDictionary Saved() {
      EXPECT_EQ(SaveDictionary(dictionary(), context()), 1);
      return *store.Stored("dict.txt");
    }
  };

  static void ExpectSame(const StoredDictionary& got, const StoredDictionary& expected,
                         const std::string& what) {
    EXPECT_EQ(got.spamMessages, expected.spamMessages) << what;
    EXPECT_EQ(got.hamMessages, expected.hamMessages) << what;
    EXPECT_EQ(got.entries, expected.entries) << what;
  }
};

TEST_F(DictionaryChangeTest, LearningThenForgettingRestoresTheDictionary) {
  for (const int32_t tokenClass : {SpamClass, HamClass}) {
    const std::string what = "class " + std::to_string(tokenClass);
    Trained before;
    Trained after;
    // Learning as spam takes "shared" from 7 to 9 spam and gives "newone" its first count;
    // forgetting brings back 7 and 0. The two new tokens, at 0 in both classes, then drop out of
    // the save, which is why it can equal that of the untouched dictionary.
    after.Apply(Change(NoClass, tokenClass, Message));
    after.Apply(Change(tokenClass, NoClass, Message));
    ExpectSame(after.Saved(), before.Saved(), what);
    EXPECT_EQ(after.dictionary().addMode, 0) << what;
  }
}

TEST_F(DictionaryChangeTest, LearningAddsTheMessageAndItsTokensToOneClass) {
  Trained trained;
  trained.Apply(Change(NoClass, HamClass, Message));
  const StoredDictionary saved = trained.Saved();
  EXPECT_EQ(saved.spamMessages, 4);
  EXPECT_EQ(saved.hamMessages, 7);
  // Spam first, then ham: "shared" had 5 ham and gains 2, "spamonly" had none and gains 3, and the
  // spam counts stay as loaded. The new tokens follow the loaded ones in the order the message has
  // them.
  EXPECT_EQ(saved.entries, (std::vector<StoredEntry>{{"shared", 7, 7},
                                                     {"hamonly", 0, 4},
                                                     {"spamonly", 9, 3},
                                                     {"other", 1, 1},
                                                     {"newone", 0, 1},
                                                     {"newtwo", 0, 4}}));
}

// Learning as spam and then moving to ham, learning as spam, forgetting and
// learning as ham, and learning as ham at once end in the same dictionary:
// the tokens the move takes to 0 spam and 0 ham come back with their ham.
TEST_F(DictionaryChangeTest, AMoveIsAForgetAndALearnInTheOtherClass) {
  for (const int32_t from : {SpamClass, HamClass}) {
    const int32_t to = from == SpamClass ? HamClass : SpamClass;
    const std::string what = "from class " + std::to_string(from);
    Trained moved;
    moved.Apply(Change(NoClass, from, Message));
    // When from is spam, "newone" stands at 1 spam and 0 ham before this move. The removal runs
    // first and empties the entry, and the adding must then bring it back with 1 ham.
    moved.Apply(Change(from, to, Message));
    Trained twoSteps;
    twoSteps.Apply(Change(NoClass, from, Message));
    twoSteps.Apply(Change(from, NoClass, Message));
    twoSteps.Apply(Change(NoClass, to, Message));
    Trained direct;
    direct.Apply(Change(NoClass, to, Message));
    const StoredDictionary expected = direct.Saved();
    ExpectSame(moved.Saved(), expected, what);
    ExpectSame(twoSteps.Saved(), expected, what);
  }
}

// A cleanse or a purge since the message was learned has taken part of what
// it added: forgetting it takes what is left, down to 0 and no further.
TEST_F(DictionaryChangeTest, ForgettingMoreThanIsHeldStopsAtZero) {
  testing_support::DictionaryFixture thin;
  SetDictionaryPath(thin.dictionary(), "dict.txt", thin.out);
  AddLoadedEntry(thin.dictionary(), "shared", 6, 4, 1, thin.out);
  AddLoadedEntry(thin.dictionary(), "spamonly", 8, 0, 2, thin.out);
  thin.dictionary().hamMessages = 3;
  // No spam message is counted, so that count stays at 0. "shared" loses its 1 spam though the
  // message has 2 and keeps its 4 ham; "spamonly" has 2 against 3 and ends with nothing in either
  // class.
  ApplyChange(thin.dictionary(), Change(SpamClass, NoClass, Message), thin.context());
  // Takes from an entry already emptied, then adds to it: the removal must not go below 0, or the
  // 1 ham would not be all the entry holds. The ham messages go from 3 to 4.
  ApplyChange(thin.dictionary(), Change(SpamClass, HamClass, {{"spamonly", 1}}), thin.context());
  EXPECT_EQ(SaveDictionary(thin.dictionary(), thin.context()), 1);
  const StoredDictionary* saved = thin.store.Stored("dict.txt");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->spamMessages, 0);
  EXPECT_EQ(saved->hamMessages, 4);
  EXPECT_EQ(saved->entries, (std::vector<StoredEntry>{{"shared", 0, 4}, {"spamonly", 0, 1}}));
}

TEST_F(DictionaryChangeTest, ATokenForgottenAndLearnedAgainSurvivesTheSave) {
  Trained trained;
  trained.Apply(Change(NoClass, SpamClass, {{"fleeting", 2}}));
  // Takes exactly what each token holds, 2 and 9 spam with no ham, so both entries leave the table
  // and the first save has neither.
  trained.Apply(Change(SpamClass, NoClass, {{"fleeting", 2}, {"spamonly", 9}}));
  const StoredDictionary emptied = trained.Saved();
  EXPECT_EQ(emptied.entries,
            (std::vector<StoredEntry>{{"shared", 7, 5}, {"hamonly", 0, 3}, {"other", 1, 1}}));
  trained.Apply(Change(NoClass, HamClass, {{"fleeting", 1}, {"spamonly", 1}}));
  const StoredDictionary saved = trained.Saved();
  // "spamonly" is back between "hamonly" and "other", where it was loaded, and not at the end: the
  // emptied entry kept its slot through the save in between.
  EXPECT_EQ(saved.entries, (std::vector<StoredEntry>{{"shared", 7, 5},
                                                     {"hamonly", 0, 3},
                                                     {"spamonly", 0, 1},
                                                     {"other", 1, 1},
                                                     {"fleeting", 0, 1}}));
}

TEST_F(DictionaryChangeTest, AnEmptyDictionaryTakesTheReadingOfWhatItLearns) {
  struct Case {
    bool trained;
    int32_t removeFrom, addTo;
    MessageReading expected;
  };
  // The reading is taken when something is added, after the removal has run. In the second case
  // the ham count is already 0 and stays there, so the dictionary still counts as empty when the
  // adding starts.
  const Case cases[] = {
      {false, NoClass, SpamClass, MessageReading::Full},
      {false, HamClass, SpamClass, MessageReading::Full},
      {false, SpamClass, NoClass, MessageReading::Specified},  // adds nothing
      {true, NoClass, HamClass, MessageReading::Specified},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.trained ? "trained" : "empty") + ", from " +
                             std::to_string(c.removeFrom) + " to " + std::to_string(c.addTo);
    testing_support::DictionaryFixture fixture;
    // One counted message is enough to make the dictionary trained, even with no token in it.
    if (c.trained) fixture.dictionary().hamMessages = 1;
    ApplyChange(fixture.dictionary(),
                Change(c.removeFrom, c.addTo, {{"word", 1}}, MessageReading::Full),
                fixture.context());
    EXPECT_EQ(fixture.dictionary().reading, c.expected) << what;
  }
}

TEST_F(DictionaryChangeTest, NewSlotsCountOnlyTokensTheIndexLacks) {
  Trained trained;
  trained.Apply(Change(SpamClass, NoClass, {{"spamonly", 9}}));  // out of use, slot kept
  // "newone" and "newtwo" are the 2; "spamonly" is out of use but still indexed, so it needs no
  // new slot.
  EXPECT_EQ(NewSlotsOf(trained.dictionary(), Change(NoClass, HamClass, Message)), 2);
  EXPECT_EQ(NewSlotsOf(trained.dictionary(), Change(NoClass, SpamClass, {{"spamonly", 1}})), 0);
  // The class a move takes from makes no difference to the count: the new tokens still need their
  // slots for the adding half.
  EXPECT_EQ(NewSlotsOf(trained.dictionary(), Change(HamClass, SpamClass, Message)), 2);
  EXPECT_EQ(NewSlotsOf(trained.dictionary(), Change(SpamClass, NoClass, Message)), 0);
  const int32_t slots = trained.dictionary().slotsUsed;
  trained.Apply(Change(NoClass, HamClass, Message));
  EXPECT_EQ(trained.dictionary().slotsUsed, slots + 2);
}

// With the cleanses of the batch spent, a full table takes no token, new or
// held, and runs no cleanse; the message is counted all the same.
TEST_F(DictionaryChangeTest, AFullTableDropsTokensAsTrainingDoes) {
  Trained trained;
  std::string text;
  // Each load takes a slot, so the next name differs from the last, and the loop ends with
  // slotsUsed at DictionaryCapacity - 1, the level at which the table counts as full.
  while (trained.dictionary().slotsUsed + 1 < DictionaryCapacity) {
    text = "t" + std::to_string(trained.dictionary().slotsUsed);
    trained.Load(text.c_str(), 1, 0);
  }
  // Marks the cleanses as used up; the zero saves expected below show that none ran during the
  // change.
  trained.dictionary().cleanseCount = trained.settings.cleanseLimit;
  trained.Apply(Change(NoClass, SpamClass, Message));
  EXPECT_EQ(trained.store.Saves(), 0);
  EXPECT_EQ(trained.dictionary().slotsUsed, DictionaryCapacity - 1);
  EXPECT_EQ(trained.dictionary().spamMessages, 5);
  EXPECT_EQ(FindEntry(trained.dictionary(), "newone", TokenHash("newone")), nullptr);
  // "shared" would have gone from 7 to 9 spam had its 2 occurrences been taken.
  EXPECT_EQ(FindEntry(trained.dictionary(), "shared", TokenHash("shared"))->spamCount, 7);
}

}  // namespace
}  // namespace brenwick
