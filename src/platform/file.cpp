#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace brenwick {
namespace {

// Opens path for reading without waiting on it: off Windows, opening a named
// pipe waits for a writer unless the open does not block. The file stays in
// non-blocking mode: for a regular file (the only kind OpenFile keeps) the
// mode changes nothing. Windows opens devices and pipes at once.
std::FILE* OpenWithoutWaiting(const char* path, const std::string& mode) {
#ifdef _WIN32
  return std::fopen(path, mode.c_str());
#else
  if (mode[0] != 'r' || mode.find('+') != std::string::npos) return std::fopen(path, mode.c_str());
  const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  std::FILE* file = fdopen(descriptor, mode.c_str());
  if (file == nullptr) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
  }
  return file;
#endif
}

}  // namespace

std::FILE* OpenFile(const char* path, const char* mode, int64_t* size) {
  if (size != nullptr) *size = -1;
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  std::string binaryMode(mode);
  if (binaryMode.find('b') == std::string::npos) binaryMode += 'b';
  std::FILE* file = OpenWithoutWaiting(path, binaryMode);
  if (file == nullptr) return nullptr;
  struct stat status;
  if (fstat(fileno(file), &status) != 0) return file;
  if (!S_ISREG(status.st_mode)) {
    // A folder, a pipe, a socket or a device: none is a file to read, and
    // reading some of them would wait for good.
    std::fclose(file);
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  if (size != nullptr && status.st_size > 0) *size = static_cast<int64_t>(status.st_size);
  return file;
}

}  // namespace brenwick
