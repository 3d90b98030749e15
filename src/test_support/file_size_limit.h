// A limit on the size of every file this process writes, for tests of a disk
// that fills up while a file is written: a write past the limit fails (EFBIG)
// instead of ending the process. Where the system sets no such limit
// (Windows), the limit is not in force and the test has to skip.
#pragma once

#include <cstdint>

namespace brenwick::testing_support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  // Lifts the limit: the process's limit and signal handling are as before.
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool InForce() const { return inForce_; }

 private:
  bool inForce_ = false;
  uint64_t savedLimit_ = 0;
  void (*savedHandler_)(int) = nullptr;
};

}  // namespace brenwick::testing_support
