// Reading messages ahead on a second thread changes nothing a walk prints or
// keeps: the same runs with and without it give the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/token_dictionary.h"
#include "message/message_reader.h"
#include "message/parsed_message.h"
#include "message/tokenizer.h"
#include "operations/message_read_ahead.h"
#include "operations/operation_context.h"
#include "operations/prune.h"
#include "operations/scoring.h"
#include "operations/training.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "test_support/manual_clock.h"
#include "test_support/memory_dictionary_store.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

const std::string Messages = std::string(BRENWICK_E2E_FIXTURES) + "/score/messages";

// The system's file system, except that a file whose name holds "unreadable"
// cannot be opened. Keeps no state, so both threads may use it.
class PartlyUnreadableFiles final : public ForwardingFileSystem {
 public:
  PartlyUnreadableFiles() : ForwardingFileSystem(system_) {}

  std::unique_ptr<OpenedFile> OpenForReading(const char* path, int64_t* size,
                                             SystemError& error) override {
    if (std::string(path).find("unreadable") != std::string::npos) {
      error = {13, "refused"};
      return nullptr;
    }
    return ForwardingFileSystem::OpenForReading(path, size, error);
  }

 private:
  SystemFileSystem system_;
};

// A fixture message whose subject gives way to the one put before it.
std::string WithoutSubject(const std::string& name) {
  std::string text = ReadBytes(Messages + "/" + name);
  for (size_t at = text.find("Subject: "); at != std::string::npos;
       at = text.find("Subject: ", at + 3)) {
    text.insert(at, "X-");
  }
  return text;
}

// Folders of spam and ham with more messages than the read-ahead holds, each
// a fixture message with a subject of its own, and an unreadable one in each.
struct MailFolders {
  MailFolders() {
    const std::vector<std::string> bodies = {WithoutSubject("01-spam.eml"),
                                             WithoutSubject("02-ham.eml"),
                                             WithoutSubject("04-multipart.eml")};
    std::filesystem::create_directories(scratch.Path("spam"));
    std::filesystem::create_directories(scratch.Path("ham"));
    for (size_t i = 0; i < 3 * ReadAheadSlots; ++i) {
      const std::string own =
          "Subject: number" + std::to_string(i) + " word" + std::to_string(i * 7 % 23) + "\n";
      const std::string side = i % 3 == 0 ? "ham" : "spam";
      WriteBytes(scratch.Path(side + "/m" + std::to_string(i) + ".eml"),
                 own + bodies[i % bodies.size()]);
    }
    WriteBytes(scratch.Path("spam/m5-unreadable.eml"), "Subject: never read\n\nbody\n");
    WriteBytes(scratch.Path("ham/m6-unreadable.eml"), "Subject: never read\n\nbody\n");
  }
  std::string Spam() const { return scratch.Path("spam"); }
  std::string Ham() const { return scratch.Path("ham"); }

  ScratchFolder scratch;
};

// One dictionary's runs, reading ahead or not.
struct WalkRun {
  explicit WalkRun(ReadAhead mode) : readAhead(mode) {}
  OperationContext Context() { return {store, settings, clock, out, files, readAhead}; }

  ReadAhead readAhead;
  FilterSettings settings;
  testing_support::MemoryDictionaryStore store;
  testing_support::ManualClock clock;
  PartlyUnreadableFiles files;
  StringSink out;
  std::unique_ptr<TokenDictionary> dictionary = std::make_unique<TokenDictionary>();
};

TEST(ReadAhead, CreateMergeAndVerifyGiveTheSameBytesWithAndWithoutIt) {
  const MailFolders mail;
  std::vector<std::unique_ptr<WalkRun>> runs;
  for (ReadAhead mode : {ReadAhead::Off, ReadAhead::On}) {
    auto run = std::make_unique<WalkRun>(mode);
    CreateDictionary(*run->dictionary, mail.Spam().c_str(), mail.Ham().c_str(), "d.txt",
                     run->Context());
    // Merged with the classes swapped, then the spam verified.
    run->dictionary = std::make_unique<TokenDictionary>();
    MergeDictionary(*run->dictionary, mail.Ham().c_str(), mail.Spam().c_str(), "d.txt",
                    run->Context());
    run->dictionary = std::make_unique<TokenDictionary>();
    OpenDictionary(*run->dictionary, "d.txt", run->store, run->out);
    VerifyFolder(*run->dictionary, mail.Spam().c_str(), run->Context());
    // A save that fails says so before the release listing, which a second
    // core composes while the save runs.
    run->dictionary = std::make_unique<TokenDictionary>();
    run->store.FailSaves(true);
    PruneDictionary(*run->dictionary, "d.txt", run->Context());
    runs.push_back(std::move(run));
  }
  const std::string& text = runs[0]->out.Text();
  EXPECT_EQ(runs[1]->out.Text(), text);
  EXPECT_EQ(runs[1]->store.Stored("d.txt")->entries, runs[0]->store.Stored("d.txt")->entries);
  // The walks went past the read-ahead's capacity and met the unreadable
  // files at their places.
  EXPECT_NE(text.find("Files Parsed: " + std::to_string(3 * ReadAheadSlots) + "\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Message not read, skipped: " + mail.Spam()), std::string::npos);
  EXPECT_NE(text.find("m5-unreadable.eml: m5.eml: "), std::string::npos) << text;
  const size_t failed = text.rfind("Saving Dictionary Failed");
  ASSERT_NE(failed, std::string::npos) << text;
  EXPECT_GT(text.rfind("Releasing Dictionary...\nElement: "), failed) << text;
}

TEST(ReadAhead, GivesEachMessageInOrderAndStopsWhenTheWalkStops) {
  const MailFolders mail;
  std::vector<PlannedRead> reads;
  for (size_t i = 0; i < 2 * ReadAheadSlots; ++i) {
    reads.push_back(
        {mail.scratch.Path((i % 3 == 0 ? "ham/m" : "spam/m") + std::to_string(i) + ".eml"), 0});
  }
  reads.push_back({mail.scratch.Path("spam/missing.eml"), 0});
  SystemFileSystem files;
  for (ReadAhead mode : {ReadAhead::Off, ReadAhead::On}) {
    MessageReadAhead ahead(reads, false, Tokenizer::Scoring, MessageReading::Specified, files,
                           mode);
    WordGrouping grouping;
    for (size_t i = 0; i < 2 * ReadAheadSlots; ++i) {
      ReadSlot& slot = ahead.Next(grouping);
      ASSERT_TRUE(slot.read) << i;
      EXPECT_EQ(std::string(slot.message.path), reads[i].path);
      EXPECT_EQ(std::string(slot.message.messageText).rfind("number" + std::to_string(i) + " ", 0),
                0u)
          << i;
    }
    const ReadSlot& missing = ahead.Next(grouping);
    EXPECT_FALSE(missing.read);
    EXPECT_NE(missing.failure.code, 0);
    EXPECT_FALSE(ahead.Next(grouping).read);
  }
  // A walk that stops early leaves the reader waiting for a free slot; it
  // must end all the same.
  MessageReadAhead stopped(reads, false, Tokenizer::Scoring, MessageReading::Specified, files,
                           ReadAhead::On);
  WordGrouping grouping;
  EXPECT_TRUE(stopped.Next(grouping).read);
}

// A message's token list as text: each entry with its counts, in order.
std::string ListOf(const ParsedMessage& message) {
  std::string list;
  for (int32_t i = 0; i < message.tokenCount; ++i) {
    const MessageToken& token = message.tokens[static_cast<size_t>(i)];
    list += std::string(token.Text()) + " " + std::to_string(token.spamCount) + "/" +
            std::to_string(token.hamCount) + ";";
  }
  return list;
}

// The read-ahead tokenizes before it knows the walk's word grouping; what
// the walk gets must be what tokenizing in order with that grouping gives,
// whatever grouping the walk starts with and however late its first word
// comes.
TEST(ReadAhead, TokenizesAsTheWalkWouldInOrder) {
  const ScratchFolder scratch;
  const std::vector<std::string> texts = {
      "Subject: \n\n",            // no word at all
      "Subject: a bb ccc\n\n<>",  // only words too short to count
      "Subject: first words\tof this walk\n\nbody body text",
      "Subject: \n\n",
      "Subject: later words here\n\ntext\ttab words words",
  };
  std::vector<PlannedRead> reads;
  for (size_t i = 0; i < texts.size(); ++i) {
    reads.push_back({scratch.Path("m" + std::to_string(i)), i % 2 == 0 ? SpamClass : HamClass});
    WriteBytes(reads.back().path, texts[i]);
  }
  SystemFileSystem files;
  for (const Tokenizer tokenizer : {Tokenizer::Training, Tokenizer::Scoring}) {
    for (const WordGrouping start : {WordGrouping{1, 0}, WordGrouping{0, 0}, WordGrouping{2, 0},
                                     WordGrouping{1, 1}, WordGrouping{0, 3}}) {
      for (const size_t skipped : {size_t{0}, size_t{2}}) {
        WordGrouping expected = start;
        WordGrouping grouping = start;
        MessageReadAhead ahead({reads.begin() + static_cast<ptrdiff_t>(skipped), reads.end()},
                               false, tokenizer, MessageReading::Specified, files, ReadAhead::On);
        for (size_t i = skipped; i < reads.size(); ++i) {
          auto plain = std::make_unique<ParsedMessage>();
          std::strcpy(plain->path, reads[i].path.c_str());
          ASSERT_EQ(ReadMessage(*plain, false, files), 1);
          int32_t handed = 0;
          if (tokenizer == Tokenizer::Scoring) {
            handed = TokenizeForScoring(*plain, expected);
          } else {
            plain->tokenClass = reads[i].tokenClass;
            TokenizeForTraining(*plain, expected);
          }
          const ReadSlot& slot = ahead.Next(grouping);
          const std::string where = "message " + std::to_string(i) + " from {" +
                                    std::to_string(start.groupLimit) + "," +
                                    std::to_string(start.groupCount) + "}";
          ASSERT_TRUE(slot.read) << where;
          EXPECT_EQ(ListOf(slot.message), ListOf(*plain)) << where;
          if (tokenizer == Tokenizer::Scoring) {
            EXPECT_EQ(slot.handed, handed) << where;
          }
          EXPECT_EQ(grouping.groupLimit, expected.groupLimit) << where;
          EXPECT_EQ(grouping.groupCount, expected.groupCount) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace brenwick
