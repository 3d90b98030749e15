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

// Whether the file behind descriptor is a regular file, which is the only
// kind opened: a folder, a pipe, a socket or a device is none to read, and
// reading some of them would wait for good. When it is not, errno says why
// (EISDIR for a folder, EINVAL for the others). size, when given, receives
// its size, or -1 when the status tells nothing.
bool IsRegularFile(int descriptor, int64_t* size) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return true;
  if (!S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  if (size != nullptr && status.st_size > 0) *size = static_cast<int64_t>(status.st_size);
  return true;
}

}  // namespace

#ifndef _WIN32
// Off Windows, opening a named pipe waits for a writer unless the open does
// not block. The file stays in non-blocking mode: for a regular file (the
// only kind kept) the mode changes nothing.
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
#endif

std::FILE* OpenFile(const char* path, const char* mode, int64_t* size) {
  if (size != nullptr) *size = -1;
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  std::string binaryMode(mode);
  if (binaryMode.find('b') == std::string::npos) binaryMode += 'b';
#ifndef _WIN32
  if (binaryMode[0] == 'r' && binaryMode.find('+') == std::string::npos) {
    const int descriptor = OpenRegularFileDescriptor(path, size);
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, binaryMode.c_str());
    if (file == nullptr) {
      const int error = errno;
      ::close(descriptor);
      errno = error;
    }
    return file;
  }
#endif
  // Windows opens devices and pipes at once; writing opens are not kept
  // waiting either way.
  std::FILE* file = std::fopen(path, binaryMode.c_str());
  if (file == nullptr) return nullptr;
  if (!IsRegularFile(fileno(file), size)) {
    const int error = errno;
    std::fclose(file);
    errno = error;
    return nullptr;
  }
  return file;
}

}  // namespace brenwick
