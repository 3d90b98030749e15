#include "learn/change_applier.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "learn/learning_journal.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "test_support/faulty_file_system.h"
#include "test_support/memory_registry.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

using testing_support::FaultyFileSystem;
using testing_support::FileFault;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

constexpr char Starting[] = "Token\t3\t4\r\nalpha\t1\t2\r\nbeta\t0\t5\r\n";

LearnedMessage Message(uint8_t mark, std::vector<LearnedToken> tokens) {
  LearnedMessage message;
  message.identity.fill(mark);
  message.tokens = std::move(tokens);
  return message;
}

// A dictionary of two tokens and a journal that waits with a learn, a move
// and a forget for it.
std::string Prepare(const ScratchFolder& folder) {
  const std::string path = folder.Path("d.txt");
  WriteBytes(path, Starting);
  JournalError error;
  std::optional<LearningJournal> journal = LearningJournal::Open(path, error);
  EXPECT_TRUE(journal) << error.reason;
  std::vector<LearnOutcome> outcomes;
  EXPECT_TRUE(journal->Record({Message(1, {{"alpha", 2}, {"gamma", 1}}), Message(2, {{"beta", 1}})},
                              LearnRequest::Spam, outcomes, error));
  EXPECT_TRUE(journal->Record({Message(1, {})}, LearnRequest::Ham, outcomes, error));
  EXPECT_TRUE(journal->Record({Message(2, {})}, LearnRequest::Forget, outcomes, error));
  return path;
}

bool Apply(const std::string& path, FileSystem& files, JournalError& error) {
  std::optional<LearningJournal> journal = LearningJournal::Open(path, error);
  if (!journal) return false;
  const testing_support::MemoryRegistry registry;
  StringSink log;
  ChangeApplier applier(path, *journal, registry, files, log);
  return applier.ApplyWaiting(error);
}

bool NothingWaits(const std::string& path) {
  JournalError error;
  std::optional<LearningJournal> journal = LearningJournal::Open(path, error);
  bool waiting = true;
  return journal && journal->AnyWaiting(waiting, error) && !waiting;
}

TEST(ChangeApplier, AppliesWhatWaitsOnce) {
  ScratchFolder folder;
  const std::string path = Prepare(folder);
  SystemFileSystem files;
  JournalError error;
  ASSERT_TRUE(Apply(path, files, error)) << error.reason;
  // Message 1 moved from spam to ham, message 2 forgotten: gamma stays in
  // ham alone; beta is back where it was.
  EXPECT_EQ(ReadBytes(path), "Token\t3\t5\r\nalpha\t1\t4\r\nbeta\t0\t5\r\ngamma\t0\t1\r\n");
  EXPECT_TRUE(NothingWaits(path));
  // Nothing waits: a second applier changes nothing.
  ASSERT_TRUE(Apply(path, files, error));
  EXPECT_EQ(ReadBytes(path), "Token\t3\t5\r\nalpha\t1\t4\r\nbeta\t0\t5\r\ngamma\t0\t1\r\n");
}

// Every file operation of an applier failed in turn: the failing applier
// says so and leaves the old dictionary or the whole new one, and the next
// applier ends where an applier that never failed ends.
TEST(ChangeApplier, EveryFailedFileOperationLeavesTheChangesToTheNext) {
  std::string expected;
  {
    ScratchFolder folder;
    const std::string path = Prepare(folder);
    SystemFileSystem files;
    JournalError error;
    ASSERT_TRUE(Apply(path, files, error));
    expected = ReadBytes(path);
  }
  for (int64_t failAt = 1;; ++failAt) {
    SCOPED_TRACE("failure at call " + std::to_string(failAt));
    ScratchFolder folder;
    const std::string path = Prepare(folder);
    SystemFileSystem real;
    FaultyFileSystem faulty(real, FileFault::IoError, failAt);
    JournalError error;
    const bool applied = Apply(path, faulty, error);
    if (!faulty.Injected()) {
      EXPECT_TRUE(applied);
      EXPECT_EQ(ReadBytes(path), expected);
      break;
    }
    if (!applied) {
      EXPECT_EQ(error.path, path);
      EXPECT_FALSE(error.reason.empty());
      const std::string left = ReadBytes(path);
      EXPECT_TRUE(left == Starting || left == expected) << left;
    }
    ASSERT_TRUE(Apply(path, real, error)) << error.reason;
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_TRUE(NothingWaits(path));
  }
}

}  // namespace
}  // namespace brenwick
