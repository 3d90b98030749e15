// What a file's identity tells apart: a file renamed over the path or
// rewritten in place from the one before it, and a link from its target.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_identity.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;
using testing_support::WriteBytes;

std::optional<FileIdentity> Identity(const fs::path& path) {
  SystemError error;
  std::optional<FileIdentity> identity = IdentityOfFile(path.string().c_str(), error);
  EXPECT_EQ(identity.has_value(), error.code == 0) << path;
  return identity;
}

TEST(FileIdentity, TellsAReplacedFileFromTheOneBefore) {
  const testing_support::ScratchFolder scratch;
  const fs::path file = scratch.Folder() / "file";
  WriteBytes(file, "first");
  const std::optional<FileIdentity> first = Identity(file);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 5);
  EXPECT_EQ(Identity(file), first);

  // A rename keeps the identity, at the new path.
  fs::rename(file, scratch.Folder() / "moved");
  EXPECT_EQ(Identity(scratch.Folder() / "moved"), first);

  // Another file of the same bytes renamed over the path: another inode,
  // though the old one, still linked as "moved", cannot be reused for it.
  WriteBytes(scratch.Folder() / "new", "first");
  fs::rename(scratch.Folder() / "new", file);
  const std::optional<FileIdentity> replaced = Identity(file);
  ASSERT_TRUE(replaced.has_value());
  EXPECT_NE(replaced->inode, first->inode);

  // Rewritten in place: the inode stays, the size tells.
  WriteBytes(file, "second text");
  const std::optional<FileIdentity> rewritten = Identity(file);
  ASSERT_TRUE(rewritten.has_value());
  EXPECT_EQ(rewritten->inode, replaced->inode);
  EXPECT_NE(rewritten, replaced);
}

TEST(FileIdentity, FollowsLinksAndSaysWhyNoneIsThere) {
  const testing_support::ScratchFolder scratch;
  const fs::path& folder = scratch.Folder();
  WriteBytes(folder / "target", "bytes");
  fs::create_symlink(folder / "target", folder / "link");
  fs::create_symlink(folder / "gone", folder / "dangling");
  EXPECT_EQ(Identity(folder / "link"), Identity(folder / "target"));

  const struct {
    const char* path;
    int code;
  } cases[] = {
      {"missing", ENOENT},
      {"dangling", ENOENT},
      {"target/below", ENOTDIR},
  };
  for (const auto& c : cases) {
    SystemError error;
    EXPECT_EQ(IdentityOfFile((folder / c.path).string().c_str(), error), std::nullopt) << c.path;
    EXPECT_EQ(error.code, c.code) << c.path;
    EXPECT_EQ(error.text, std::strerror(c.code)) << c.path;
  }
}

}  // namespace
}  // namespace brenwick
