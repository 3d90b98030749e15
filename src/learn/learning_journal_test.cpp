/*
 * Drives the journal through its public calls, each test on a dictionary path in a scratch folder
 * of its own. A test opens the journal, records requests, then compares the outcomes and the
 * waiting changes with what it expects. The dictionary file itself is never written, so identities
 * of files are made up and nothing takes changes off the queue except a settled replacement.
 * Requests build on earlier ones in the same journal, so their order matters.
 */
#include "learn/learning_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "dictionary/token_dictionary.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

using testing_support::ScratchFolder;

// The identity alone makes two messages the same: equal marks mean one message, even with
// different tokens.
LearnedMessage Message(uint8_t mark, std::vector<LearnedToken> tokens = {{"token", 1}}) {
  LearnedMessage message;
  message.identity.fill(mark);
  message.tokens = std::move(tokens);
  return message;
}

// A failed Record is reported here without stopping the test.
std::vector<LearnOutcome> RecordOne(LearningJournal& journal, const LearnedMessage& message,
                                    LearnRequest request) {
  std::vector<LearnOutcome> outcomes;
  JournalError error;
  EXPECT_TRUE(journal.Record({message}, request, outcomes, error)) << error.reason;
  return outcomes;
}

std::vector<DictionaryChange> Waiting(LearningJournal& journal) {
  // Reading leaves the changes queued, so a test may call this repeatedly. The limit of 100 is far
  // above the four changes that the longest test queues.
  std::vector<DictionaryChange> changes;
  JournalError error;
  EXPECT_TRUE(journal.WaitingChanges(100, changes, error)) << error.reason;
  return changes;
}

TEST(LearningJournal, SettlesEachRequestAgainstWhatItHolds) {
  ScratchFolder folder;
  JournalError error;
  std::optional<LearningJournal> journal = LearningJournal::Open(folder.Path("d.txt"), error);
  ASSERT_TRUE(journal) << error.reason;
  const LearnedMessage first = Message(1, {{"alpha", 2}, {"beta", 1}});
  // Another copy of the same message: the same identity, other tokens.
  const LearnedMessage copy = Message(1, {{"gamma", 5}});
  const struct {
    // The table holds references, so first and copy must outlive it.
    const LearnedMessage& message;
    LearnRequest request;
    LearnOutcome outcome;
    int32_t removeFrom;  // of the change queued, NoClass twice for none
    int32_t addTo;
  } steps[] = {
      {first, LearnRequest::Forget, LearnOutcome::NotKnown, NoClass, NoClass},
      {first, LearnRequest::Spam, LearnOutcome::LearnedSpam, NoClass, SpamClass},
      {copy, LearnRequest::Spam, LearnOutcome::AlreadySpam, NoClass, NoClass},
      {copy, LearnRequest::Ham, LearnOutcome::MovedToHam, SpamClass, HamClass},
      {first, LearnRequest::Ham, LearnOutcome::AlreadyHam, NoClass, NoClass},
      {copy, LearnRequest::Forget, LearnOutcome::Forgotten, HamClass, NoClass},
      {copy, LearnRequest::Forget, LearnOutcome::NotKnown, NoClass, NoClass},
      {copy, LearnRequest::Ham, LearnOutcome::LearnedHam, NoClass, HamClass},
  };
  // Each step relies on the state left by those before it. Four of the eight change the
  // dictionary, so this ends at 4.
  size_t queued = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(OutcomeText(step.outcome));
    EXPECT_EQ(RecordOne(*journal, step.message, step.request),
              std::vector<LearnOutcome>{step.outcome});
    const std::vector<DictionaryChange> changes = Waiting(*journal);
    if (step.removeFrom == NoClass && step.addTo == NoClass) {
      EXPECT_EQ(changes.size(), queued);
      continue;
    }
    // Changes come oldest first and none is applied here, so the newest is last. The assertion
    // also keeps back() from an empty vector.
    ASSERT_EQ(changes.size(), ++queued);
    const DictionaryChange& change = changes.back();
    EXPECT_EQ(change.removeFrom, step.removeFrom);
    EXPECT_EQ(change.addTo, step.addTo);
    // A move or a forget takes what the first copy added; a new learn adds
    // the copy it is given.
    const LearnedMessage& added = step.removeFrom == NoClass ? step.message : first;
    // When copy moves to ham, the change must carry alpha and beta from first, two tokens, and not
    // copy's single gamma. Once forgotten, learning copy as ham queues gamma.
    ASSERT_EQ(change.tokens.size(), added.tokens.size());
    EXPECT_EQ(change.tokens[0].text, added.tokens[0].text);
    EXPECT_EQ(change.tokens[0].occurrences, added.tokens[0].occurrences);
  }
}

TEST(LearningJournal, MessagesOfOneCallSeeEachOther) {
  ScratchFolder folder;
  JournalError error;
  std::optional<LearningJournal> journal = LearningJournal::Open(folder.Path("d.txt"), error);
  ASSERT_TRUE(journal);
  std::vector<LearnOutcome> outcomes;
  // The third message repeats the first inside the same transaction, so it must be settled against
  // a row not yet committed: three outcomes, but two changes.
  ASSERT_TRUE(
      journal->Record({Message(1), Message(2), Message(1)}, LearnRequest::Spam, outcomes, error));
  EXPECT_EQ(outcomes,
            (std::vector<LearnOutcome>{LearnOutcome::LearnedSpam, LearnOutcome::LearnedSpam,
                                       LearnOutcome::AlreadySpam}));
  EXPECT_EQ(Waiting(*journal).size(), 2u);
}

TEST(LearningJournal, IsSharedWithTheGroupWhateverTheUmask) {
  ScratchFolder folder;
  // This mask would cut 0660 down to 0600 if creation relied on the mode alone.
  const mode_t before = umask(077);
  JournalError error;
  const bool opened = LearningJournal::Open(folder.Path("d.txt"), error).has_value();
  // The umask belongs to the whole process, so it is restored before an assertion can leave the
  // test.
  umask(before);
  ASSERT_TRUE(opened) << error.reason;
  struct stat status;
  ASSERT_EQ(stat(JournalPathOf(folder.Path("d.txt")).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0660u);
}

TEST(LearningJournal, RefusesAFileThatIsNoJournal) {
  ScratchFolder folder;
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // Open reads it.
  std::ofstream(JournalPathOf(folder.Path("d.txt"))) << "not a database, only text\n";
  JournalError error;
  EXPECT_FALSE(LearningJournal::Open(folder.Path("d.txt"), error));
  EXPECT_EQ(error.path, JournalPathOf(folder.Path("d.txt")));
  EXPECT_FALSE(error.reason.empty());
}

// A replacement noted before the rename is settled by the file in place:
// its changes leave the queue only when the noted file got there.
TEST(LearningJournal, ReplacementSettlesByTheFileInPlace) {
  for (const bool renamed : {true, false}) {
    SCOPED_TRACE(renamed ? "renamed" : "not renamed");
    ScratchFolder folder;
    JournalError error;
    std::optional<LearningJournal> journal = LearningJournal::Open(folder.Path("d.txt"), error);
    ASSERT_TRUE(journal);
    RecordOne(*journal, Message(1), LearnRequest::Spam);
    RecordOne(*journal, Message(2), LearnRequest::Ham);
    const std::vector<DictionaryChange> changes = Waiting(*journal);
    ASSERT_EQ(changes.size(), 2u);
    // The two identities differ in one value, which is enough to make them different files.
    const FileIdentity newFile{1, 2, 3, 4};
    const FileIdentity oldFile{1, 9, 3, 4};
    // Noting through the first change covers one of the two, so a completed replacement leaves 2 -
    // 1 = 1 waiting.
    ASSERT_TRUE(
        journal->NoteReplacement(changes[0].id, newFile, {MessageReading::Full, true}, error));
    ASSERT_TRUE(journal->RecoverReplacement(renamed ? newFile : oldFile, error));
    EXPECT_EQ(Waiting(*journal).size(), renamed ? 1u : 2u);
    // The file in place becomes known only when it is the noted one.
    EXPECT_EQ(journal->Known(newFile).has_value(), renamed);
    if (renamed) {
      EXPECT_EQ(journal->Known(newFile)->reading, MessageReading::Full);
    }
    // Settled once: a second recovery changes nothing.
    ASSERT_TRUE(journal->RecoverReplacement(newFile, error));
    EXPECT_EQ(Waiting(*journal).size(), renamed ? 1u : 2u);
  }
}

}  // namespace
}  // namespace brenwick
