// Messages that fail to read, in training and in scoring: neither is used in
// part, and training says which one it skipped and why.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dictionary/token_dictionary.h"
#include "operations/operation_context.h"
#include "operations/scoring.h"
#include "operations/training.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "test_support/faulty_file_system.h"
#include "test_support/manual_clock.h"
#include "test_support/memory_dictionary_store.h"

namespace brenwick {
namespace {

using testing_support::FaultyFileSystem;
using testing_support::FileFault;

const std::string Walk = std::string(BRENWICK_E2E_FIXTURES) + "/walks/three-spam-two-ham";
const std::string Message = std::string(BRENWICK_E2E_FIXTURES) + "/score/messages/01-spam.eml";

// One run of an operation over files.
struct TrainingRun {
  explicit TrainingRun(FileSystem& runFiles) : files(runFiles) {}
  OperationContext Context() { return {store, settings, clock, out, files}; }

  FileSystem& files;
  FilterSettings settings;
  testing_support::MemoryDictionaryStore store;
  testing_support::ManualClock clock;
  StringSink out;
  std::unique_ptr<TokenDictionary> dictionary = std::make_unique<TokenDictionary>();
};

// Each call fails in turn until a run reaches the reading of a message.
TEST(UnreadableInput, TrainingSkipsAMessageThatFailsToReadAndSaysWhy) {
  SystemFileSystem system;
  TrainingRun whole(system);
  CreateDictionary(*whole.dictionary, (Walk + "/spam").c_str(), (Walk + "/ham").c_str(), "d.txt",
                   whole.Context());
  const size_t wholeSize = whole.store.Stored("d.txt")->entries.size();
  bool skipped = false;
  for (int64_t failAt = 1; failAt < 100 && !skipped; ++failAt) {
    FaultyFileSystem faulty(system, FileFault::IoError, failAt);
    TrainingRun run(faulty);
    CreateDictionary(*run.dictionary, (Walk + "/spam").c_str(), (Walk + "/ham").c_str(), "d.txt",
                     run.Context());
    const std::string output = run.out.Text();
    const size_t line = output.find("Message not read, skipped: ");
    if (line == std::string::npos) continue;
    skipped = true;
    const std::string text = output.substr(line, output.find('\n', line) - line);
    EXPECT_NE(text.find(Walk), std::string::npos) << text;
    EXPECT_NE(text.find("(" + testing_support::FaultError(FileFault::IoError).text + ")"),
              std::string::npos)
        << text;
    EXPECT_NE(output.find("Files Parsed: 4"), std::string::npos) << output;
    EXPECT_LE(run.store.Stored("d.txt")->entries.size(), wholeSize);
  }
  EXPECT_TRUE(skipped);
}

TEST(UnreadableInput, AMessageThatFailsToReadScoresAsFail) {
  SystemFileSystem system;
  // Open, then the first read of the message fails.
  for (int64_t failAt : {1, 2}) {
    FaultyFileSystem faulty(system, FileFault::IoError, failAt);
    TrainingRun run(faulty);
    char result[ResultTextSize];
    ScoreMessage(*run.dictionary, Message.c_str(), result, sizeof result, run.Context());
    EXPECT_STREQ(result, "<RESULT>FAIL</RESULT>") << failAt;
  }
}

}  // namespace
}  // namespace brenwick
