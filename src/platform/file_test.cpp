/*
 * Checks OpenFile on real files in a scratch folder: which kinds of path it opens, that bytes pass
 * through unchanged, and what it reports as the size. The tests for pipes, devices and links run
 * off Windows only.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "test_support/scratch_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace brenwick {
namespace {

namespace fs = std::filesystem;

TEST(OpenFile, RefusesAFolderAndKeepsBytesAsTheyAre) {
  const testing_support::ScratchFolder scratch;
  const fs::path& folder = scratch.Folder();
  EXPECT_EQ(OpenFile(folder.string().c_str(), "r"), nullptr);

  const std::string path = (folder / "bytes").string();
  std::FILE* out = OpenFile(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // The literal is split because a hex escape takes every hex digit that follows: "\x1Ac" would be
  // read as one escape.
  std::fputs(
      "a\r\nb\x1A"
      "c\n",
      out);
  std::fclose(out);
  int64_t size = 0;
  std::FILE* in = OpenFile(path.c_str(), "r", &size);
  ASSERT_NE(in, nullptr);
  // a, CR, LF, b, 0x1A, c and LF make 7 bytes; text mode on Windows would stop at 0x1A.
  EXPECT_EQ(size, 7);
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 7u);
  std::fclose(in);
  EXPECT_EQ(std::string(buffer, 7),
            "a\r\nb\x1A"
            "c\n");

  // Reset so that the -1 below must come from the failed call.
  size = 0;
  EXPECT_EQ(OpenFile((folder / "missing").string().c_str(), "r", &size), nullptr);
  EXPECT_EQ(size, -1);
  // An empty file's size tells nothing: pseudo-files report 0 too.
  std::fclose(OpenFile(path.c_str(), "w"));
  in = OpenFile(path.c_str(), "r", &size);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(size, -1);
  std::fclose(in);
}

#ifndef _WIN32
// Nothing but a regular file opens, and nothing waits: a named pipe with no
// writer would hold a blocking open (and every read) for good.
TEST(OpenFile, OpensOnlyRegularFilesAndNeverWaits) {
  const testing_support::ScratchFolder scratch;
  const fs::path& folder = scratch.Folder();
  const std::string pipe = (folder / "pipe").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Cleared so that EINVAL below can only come from this open.
  errno = 0;
  EXPECT_EQ(OpenFile(pipe.c_str(), "r"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(OpenFile("/dev/null", "r"), nullptr);

  testing_support::WriteBytes(folder / "file", "text");
  fs::create_symlink(folder / "file", folder / "link");
  int64_t size = 0;
  std::FILE* linked = OpenFile((folder / "link").string().c_str(), "r", &size);
  ASSERT_NE(linked, nullptr);
  // The size is that of the target's "text", since the status is taken from the opened file and
  // not from the link.
  EXPECT_EQ(size, 4);
  char buffer[8] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, linked), 4u);
  std::fclose(linked);
}
#endif

}  // namespace
}  // namespace brenwick
