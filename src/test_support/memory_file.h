// Test support: an open file in memory, for the tests of readers and
// writers. Reads may be cut short (at most `step` bytes each, as a system may
// give them) and fail once `failAfter` bytes have been read.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "platform/file_system.h"

namespace brenwick::testing_support {

class MemoryFile final : public OpenedFile {
 public:
  static constexpr size_t Unlimited = std::numeric_limits<size_t>::max();

  explicit MemoryFile(std::string bytes, size_t step = Unlimited, size_t failAfter = Unlimited)
      : bytes_(std::move(bytes)), step_(step), failAfter_(failAfter) {}

  size_t Read(void* buffer, size_t size) override {
    if (read_ >= failAfter_) {
      error_ = SystemError{EIO, "Input/output error"};
      return 0;
    }
    const size_t count =
        std::min({size, step_, bytes_.size() - std::min(read_, bytes_.size()), failAfter_ - read_});
    std::memcpy(buffer, bytes_.data() + read_, count);
    read_ += count;
    return count;
  }
  size_t Write(const void* data, size_t size) override {
    bytes_.append(static_cast<const char*>(data), size);
    return size;
  }
  bool Sync() override { return true; }
  bool Close() override { return true; }

  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  size_t step_;
  size_t failAfter_;
  size_t read_ = 0;
};

}  // namespace brenwick::testing_support
