#include "platform/path_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace brenwick {
namespace {

namespace fs = std::filesystem;

TEST(StatusOfPath, TellsMissingFromPresent) {
  const fs::path folder = fs::temp_directory_path() / "brenwick-path-status";
  fs::create_directories(folder);
  std::ofstream(folder / "file") << "x";
  EXPECT_EQ(StatusOfPath((folder / "file").string().c_str()), PathStatus::Present);
  EXPECT_EQ(StatusOfPath(folder.string().c_str()), PathStatus::Present);
  EXPECT_EQ(StatusOfPath((folder / "none").string().c_str()), PathStatus::Missing);
  EXPECT_EQ(StatusOfPath((folder / "none" / "deeper").string().c_str()), PathStatus::Missing);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace brenwick
