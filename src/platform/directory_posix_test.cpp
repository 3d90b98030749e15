// What a folder listing says of the entries only POSIX systems let a test
// make: named pipes and symbolic links.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/directory.h"
#include "platform/directory_listing.h"
#include "platform/directory_test_support.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;
using testing_support::List;

// Links are followed; whatever is neither a file nor a folder is a device.
TEST(Directory, TellsWhatEachEntryLeadsTo) {
  const testing_support::ScratchFolder scratch;
  const fs::path& folder = scratch.Folder();
  testing_support::WriteBytes(folder / "file", "x");
  fs::create_directories(folder / "sub");
  ASSERT_EQ(mkfifo((folder / "pipe").string().c_str(), 0600), 0);
  fs::create_symlink(folder / "file", folder / "to-file");
  fs::create_symlink(folder / "sub", folder / "to-sub");
  fs::create_symlink(folder / "pipe", folder / "to-pipe");
  fs::create_symlink(folder / "gone", folder / "to-nothing");
  std::vector<uint32_t> attributes;
  const std::vector<std::string> names = List(folder, &attributes);
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {".", DirectoryAttribute},        {"..", DirectoryAttribute},
      {"file", ArchiveAttribute},       {"pipe", DeviceAttribute},
      {"sub", DirectoryAttribute},      {"to-file", ArchiveAttribute},
      {"to-nothing", ArchiveAttribute}, {"to-pipe", DeviceAttribute},
      {"to-sub", DirectoryAttribute},
  };
  ASSERT_EQ(names.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(names[i], expected[i].first);
    EXPECT_EQ(attributes[i], expected[i].second) << names[i];
  }
}

}  // namespace
}  // namespace brenwick
