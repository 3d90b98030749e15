// A training folder that cannot be listed: -c and -m say which and why in one
// line, and the dictionary that is there stays as it was (a mistyped folder
// name once replaced a trained dictionary with an empty one).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "dictionary/token_dictionary.h"
#include "operations/folder_walk.h"
#include "operations/operation_context.h"
#include "operations/training.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "platform/path.h"
#include "settings/filter_settings.h"
#include "test_support/manual_clock.h"
#include "test_support/memory_dictionary_store.h"

namespace brenwick {
namespace {

using testing_support::StoredDictionary;
using testing_support::StoredEntry;

const std::string Walk = std::string(BRENWICK_E2E_FIXTURES) + "/walks/three-spam-two-ham";
const std::string Spam = Walk + "/spam";
const std::string Ham = Walk + "/ham";
const std::string Missing = Walk + "/hma";

// The system's file system, except that one folder, which exists, cannot be
// listed, as a folder without the right to read it cannot.
class RefusedFolderFiles final : public ForwardingFileSystem {
 public:
  explicit RefusedFolderFiles(std::string refused)
      : ForwardingFileSystem(system_), refused_(std::move(refused)) {}

  std::unique_ptr<DirectoryEnumeration> OpenDirectory(const char* folder,
                                                      DirectoryEntry& first) override {
    if (refused_ == folder) return nullptr;
    return ForwardingFileSystem::OpenDirectory(folder, first);
  }

 private:
  std::string refused_;
  SystemFileSystem system_;
};

// A dictionary as a run before this one left it.
StoredDictionary Trained() {
  return StoredDictionary{3, 2, {{"Cheap", 2, 0}, {"meeting", 0, 2}, {"today", 1, 1}}};
}

// One run of -c or -m over "d.txt", which holds Trained() when kept.
struct TrainingRun {
  TrainingRun(const std::string& refused, bool kept) : files(refused) {
    if (kept) store.Store("d.txt", Trained());
  }
  OperationContext Context() { return {store, settings, clock, out, files}; }

  RefusedFolderFiles files;
  FilterSettings settings;
  testing_support::MemoryDictionaryStore store;
  testing_support::ManualClock clock;
  StringSink out;
  std::unique_ptr<TokenDictionary> dictionary = std::make_unique<TokenDictionary>();
};

TEST(UnlistedFolder, CreateAndMergeSayWhichFolderAndWhyAndSaveNothing) {
  const std::string present = "not a folder, or not one it may read";
  const std::string missing = std::strerror(ENOENT);
  struct Case {
    bool merge;
    bool kept;  // whether d.txt holds a dictionary before the run
    std::string spam, ham, refused;
    std::string folder, reason;  // the folder the line names, and why
  };
  const Case cases[] = {
      // The spam side fails first; the ham side fails once the spam side was
      // listed, and nothing of the spam side is trained either.
      {false, true, Missing, Ham, "", Missing, missing},
      {false, true, Spam, Missing, "", Missing, missing},
      {false, true, Spam, Ham, Spam, Spam, present},
      {false, true, Spam, Ham, Ham, Ham, present},
      {true, true, Missing, Ham, "", Missing, missing},
      {true, true, Spam, Missing, "", Missing, missing},
      {true, true, Spam, Ham, Ham, Ham, present},
      // With no dictionary yet, none is made: an empty one would pass every
      // message as ham.
      {false, false, Spam, Missing, "", Missing, missing},
      {true, false, Missing, Ham, "", Missing, missing},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.merge ? "-m " : "-c ") + c.spam + " " + c.ham +
                              (c.refused.empty() ? "" : ", refusing " + c.refused) +
                              (c.kept ? "" : ", no dictionary yet");
    TrainingRun run(c.refused, c.kept);
    if (c.merge) {
      MergeDictionary(*run.dictionary, c.spam.c_str(), c.ham.c_str(), "d.txt", run.Context());
    } else {
      CreateDictionary(*run.dictionary, c.spam.c_str(), c.ham.c_str(), "d.txt", run.Context());
    }
    const std::string refusal = std::string(c.merge ? "Merge" : "Creation") +
                                " abandoned: cannot list the folder " + c.folder + " (" + c.reason +
                                "); d.txt is left unchanged.\n";
    const std::string& text = run.out.Text();
    // The refusal ends the run: no walk, purge, release or summary follows.
    ASSERT_GE(text.size(), refusal.size()) << label << "\n" << text;
    EXPECT_EQ(text.substr(text.size() - refusal.size()), refusal) << label << "\n" << text;
    EXPECT_EQ(text.find("Ham added="), std::string::npos) << label << "\n" << text;
    EXPECT_EQ(text.find("Releasing Dictionary"), std::string::npos) << label << "\n" << text;
    EXPECT_EQ(run.store.Saves(), 0) << label;
    const StoredDictionary* stored = run.store.Stored("d.txt");
    if (!c.kept) {
      EXPECT_EQ(stored, nullptr) << label;
      continue;
    }
    ASSERT_NE(stored, nullptr) << label;
    EXPECT_EQ(stored->spamMessages, 3) << label;
    EXPECT_EQ(stored->hamMessages, 2) << label;
    EXPECT_EQ(stored->entries, Trained().entries) << label;
  }
}

TEST(UnlistedFolder, ReasonSaysWhatStandsAtThePath) {
  RefusedFolderFiles files("");
  const std::string tooLong(PathSize, 'a');
  const std::string file = Ham + "/01.eml";
  struct Case {
    std::string folder, reason;
  };
  const Case cases[] = {
      {tooLong, "path too long"},
      {Missing, std::strerror(ENOENT)},
      {Walk + "/nowhere/spam", std::strerror(ENOENT)},
      {file, "not a folder, or not one it may read"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListingFailureReason(files, c.folder.c_str()), c.reason) << c.folder.substr(0, 80);
  }
}

}  // namespace
}  // namespace brenwick
