/*
 * Asks StatusOfPath about real entries of a scratch folder: a file, the folder itself and two
 * absent paths.
 */
#include "platform/path_status.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;

TEST(StatusOfPath, TellsMissingFromPresent) {
  const testing_support::ScratchFolder scratch;
  const fs::path& folder = scratch.Folder();
  testing_support::WriteBytes(folder / "file", "x");
  EXPECT_EQ(StatusOfPath((folder / "file").string().c_str()), PathStatus::Present);
  EXPECT_EQ(StatusOfPath(folder.string().c_str()), PathStatus::Present);
  EXPECT_EQ(StatusOfPath((folder / "none").string().c_str()), PathStatus::Missing);
  // Here the parent is absent too, which is still ENOENT. Below a plain file, POSIX systems report
  // ENOTDIR, which gives Unknown.
  EXPECT_EQ(StatusOfPath((folder / "none" / "deeper").string().c_str()), PathStatus::Missing);
}

}  // namespace
}  // namespace brenwick
