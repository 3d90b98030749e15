// Test support: a fresh folder per use and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace brenwick::testing_support {

// A folder of its own for the running test, emptied before and removed after.
// Named after the test and numbered, so that one test may make several, and
// marked with a number drawn once per process, so that two runs of the tests
// on one machine (two build folders, say) never share a folder.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int made = 0;
    static const std::string run = std::to_string(std::random_device{}());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("brenwick-") + info->test_suite_name() + "-" + info->name() +
                       "-" + run + "-" + std::to_string(++made);
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    folder_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// The whole content of a file; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the file hold exactly bytes.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Whether the test runs under Wine (scripts/with-wine says so), whose system
// libraries differ from Windows' in places a test names.
inline bool UnderWine() { return std::getenv("BRENWICK_UNDER_WINE") != nullptr; }

}  // namespace brenwick::testing_support
