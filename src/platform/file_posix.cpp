// Opening files off Windows: reads go straight to a descriptor opened without
// waiting, so that a named pipe with no writer cannot hold the open.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/file_os.h"
#include "platform/file_replacement_os.h"

namespace brenwick::file_os {
namespace {

// Opens path for reading as a regular file, giving the descriptor: -1 on
// failure, with errno set. Opening a named pipe waits for a writer unless the
// open does not block; the file stays in non-blocking mode, which changes
// nothing for a regular file (the only kind kept).
int OpenRegularFileDescriptor(const char* path, int64_t* size) {
  if (size != nullptr) *size = -1;
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return -1;
  if (!IsRegularFile(descriptor, size)) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return -1;
  }
  return descriptor;
}

// Speed device 9 (bench/SPEED_DEVICES.md): with 10 and 11, one core -c and -v 0.93-0.98x.
// A file read straight from its descriptor: every reader reads in blocks of
// its own, so a stream would only add an allocation, a status query and a
// copy for every file.
class DescriptorFile final : public OpenedFile {
 public:
  explicit DescriptorFile(int descriptor) : descriptor_(descriptor) {}
  ~DescriptorFile() override {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  DescriptorFile(const DescriptorFile&) = delete;
  DescriptorFile& operator=(const DescriptorFile&) = delete;

  size_t Read(void* buffer, size_t size) override {
    for (;;) {
      const ssize_t got = ::read(descriptor_, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno == EINTR) continue;
      Fail(errno);
      return 0;
    }
  }
  // Opened for reading only.
  size_t Write(const void*, size_t) override {
    Fail(EBADF);
    return 0;
  }
  bool Sync() override {
    Fail(EBADF);
    return false;
  }
  bool Close() override {
    const bool closed = ::close(std::exchange(descriptor_, -1)) == 0;
    if (!closed) Fail(errno);
    return closed;
  }

 private:
  // Keeps the first failure.
  void Fail(int number) {
    if (error_.code == 0) error_ = replacement::ErrnoError(number);
  }

  int descriptor_;
};

}  // namespace

std::FILE* OpenStream(const char* path, const char* binaryMode, int64_t* size) {
  if (binaryMode[0] != 'r' || std::strchr(binaryMode, '+') != nullptr) {
    return OpenRegularStream(path, binaryMode, size);
  }
  const int descriptor = OpenRegularFileDescriptor(path, size);
  if (descriptor < 0) return nullptr;
  std::FILE* file = fdopen(descriptor, binaryMode);
  if (file == nullptr) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
  }
  return file;
}

std::unique_ptr<OpenedFile> OpenForReading(const char* path, int64_t* size, SystemError& error) {
  const int descriptor = OpenRegularFileDescriptor(path, size);
  if (descriptor < 0) {
    error = replacement::ErrnoError(errno != 0 ? errno : EIO);
    return nullptr;
  }
  return std::make_unique<DescriptorFile>(descriptor);
}

}  // namespace brenwick::file_os
