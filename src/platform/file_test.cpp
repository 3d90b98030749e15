/*
 * Checks OpenFile on real files in a scratch folder; one path is written, read back and then
 * emptied, so the steps depend on their order.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "test_support/scratch_folder.h"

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
  // Seven bytes: a, CR, LF, b, 0x1A, c, LF. The literal is split because c is a hex digit and
  // would join the \x1A escape.
  std::fputs(
      "a\r\nb\x1A"
      "c\n",
      out);
  std::fclose(out);
  int64_t size = 0;
  std::FILE* in = OpenFile(path.c_str(), "r", &size);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(size, 7);
  // Larger than the 7 bytes expected, so an added CR would show in the count.
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 7u);
  std::fclose(in);
  EXPECT_EQ(std::string(buffer, 7),
            "a\r\nb\x1A"
            "c\n");

  // Reset so that the -1 below can only come from the failed open.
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

}  // namespace
}  // namespace brenwick
