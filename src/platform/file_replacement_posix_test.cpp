// Replacing a file keeps what POSIX systems attach to it: its permissions,
// and the symbolic link that names it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_replacement.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;

TEST(FileReplacement, KeepsPermissionsAndFollowsSymbolicLinks) {
  const testing_support::ScratchFolder scratch;
  SystemFileSystem files;
  const fs::path target = scratch.Folder() / "real.txt";
  const fs::path link = scratch.Folder() / "link.txt";
  testing_support::WriteBytes(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(target, link);
  FileReplacement replacement(files);
  OpenedFile* file = replacement.Open(link.string().c_str());
  ASSERT_NE(file, nullptr);
  file->Write("new", 3);
  ASSERT_TRUE(replacement.Commit()) << replacement.ErrorText();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing_support::ReadBytes(target), "new");
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace brenwick
