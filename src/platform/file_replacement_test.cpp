/*
 * Runs FileReplacement against real files in a scratch folder: a commit, an abandoned replacement
 * and two failures. Each test checks what the destination holds afterwards and, by counting the
 * folder's entries, that no temporary file stays behind. The fixture supplies the folder and the
 * file system that the replacements write through.
 */
#include "platform/file_replacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) { return testing_support::ReadBytes(path); }
void Write(const fs::path& path, const std::string& text) {
  testing_support::WriteBytes(path, text);
}

class FileReplacementTest : public ::testing::Test {
 protected:
  // Names in the folder other than those given.
  size_t EntriesInFolder() const {
    // A default-constructed iterator marks the end. Only direct entries count, so a folder with
    // another inside it adds one.
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  testing_support::ScratchFolder scratch_;
  // Initialised from scratch_, so it must stay declared after it.
  const fs::path folder_ = scratch_.Folder();
  SystemFileSystem files_;
};

void Put(OpenedFile* file, const std::string& text) { file->Write(text.data(), text.size()); }

TEST_F(FileReplacementTest, CommitReplacesTheFileAndLeavesNothingElse) {
  const fs::path target = folder_ / "dict.txt";
  Write(target, "old content");
  FileReplacement replacement(files_);
  OpenedFile* file = replacement.Open(target.string().c_str());
  ASSERT_NE(file, nullptr) << replacement.ErrorText();
  Put(file, "new\r\n");
  EXPECT_EQ(Contents(target), "old content");  // untouched until the commit
  ASSERT_TRUE(replacement.Commit()) << replacement.ErrorText();
  EXPECT_EQ(Contents(target), "new\r\n");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(FileReplacementTest, AnAbandonedReplacementKeepsTheOldFile) {
  const fs::path target = folder_ / "dict.txt";
  Write(target, "old content");
  {
    // The inner block ends the replacement's life without a Commit; its destructor must have
    // removed the temporary file before the checks below.
    FileReplacement replacement(files_);
    OpenedFile* file = replacement.Open(target.string().c_str());
    ASSERT_NE(file, nullptr);
    Put(file, "half written");
  }
  EXPECT_EQ(Contents(target), "old content");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(FileReplacementTest, FailuresAreReportedWithTheSystemsText) {
  FileReplacement missingFolder(files_);
  EXPECT_EQ(missingFolder.Open((folder_ / "absent" / "dict.txt").string().c_str()), nullptr);
  EXPECT_FALSE(missingFolder.ErrorText().empty());
  // With no file open, Commit fails at once and keeps the error that Open stored.
  EXPECT_FALSE(missingFolder.Commit());

  // A folder stands where the file should go: the rename fails, nothing changes.
  const fs::path taken = folder_ / "taken";
  fs::create_directories(taken / "inner");
  FileReplacement overFolder(files_);
  // Open succeeds although a folder has this name, because the temporary file is created beside it
  // under a longer name.
  OpenedFile* file = overFolder.Open(taken.string().c_str());
  ASSERT_NE(file, nullptr);
  Put(file, "data");
  EXPECT_FALSE(overFolder.Commit());
  EXPECT_FALSE(overFolder.ErrorText().empty());
  EXPECT_TRUE(fs::is_directory(taken / "inner"));
  // The one entry is "taken" itself.
  EXPECT_EQ(EntriesInFolder(), 1u);
}

}  // namespace
}  // namespace brenwick
