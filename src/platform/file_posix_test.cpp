// What opening a file guarantees where folders, pipes and links are all
// within a test's reach.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/file.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;

// Nothing but a regular file opens, and nothing waits: a named pipe with no
// writer would hold a blocking open (and every read) for good.
TEST(OpenFile, OpensOnlyRegularFilesAndNeverWaits) {
  const testing_support::ScratchFolder scratch;
  const fs::path& folder = scratch.Folder();
  const std::string pipe = (folder / "pipe").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  errno = 0;
  EXPECT_EQ(OpenFile(pipe.c_str(), "r"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(OpenFile("/dev/null", "r"), nullptr);

  testing_support::WriteBytes(folder / "file", "text");
  fs::create_symlink(folder / "file", folder / "link");
  int64_t size = 0;
  std::FILE* linked = OpenFile((folder / "link").string().c_str(), "r", &size);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(size, 4);
  char buffer[8] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, linked), 4u);
  std::fclose(linked);
}

}  // namespace
}  // namespace brenwick
