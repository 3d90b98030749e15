/*
 * Opens files in binary mode and turns away what is not a regular file. OpenFile checks its
 * arguments and hands over to the platform's OpenStream, which can come back here for the shared
 * stream opening and file type check.
 */
#include "platform/file.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/file_os.h"

namespace brenwick {

namespace file_os {

bool IsRegularFile(int descriptor, int64_t* size) {
  struct stat status;
  // A failed query counts as regular and leaves size as the caller set it.
  if (fstat(descriptor, &status) != 0) return true;
  if (!S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  if (size != nullptr && status.st_size > 0) *size = static_cast<int64_t>(status.st_size);
  return true;
}

std::FILE* OpenRegularStream(const char* path, const char* binaryMode, int64_t* size) {
  std::FILE* file = std::fopen(path, binaryMode);
  if (file == nullptr) return nullptr;
  if (!IsRegularFile(fileno(file), size)) {
    // fclose may change errno, so the reason for the refusal is put back after it.
    const int error = errno;
    std::fclose(file);
    errno = error;
    return nullptr;
  }
  return file;
}

}  // namespace file_os

std::FILE* OpenFile(const char* path, const char* mode, int64_t* size) {
  if (size != nullptr) *size = -1;
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  std::string binaryMode(mode);
  // "r" becomes "rb" and "r+" becomes "r+b", while "rb" stays as it is.
  if (binaryMode.find('b') == std::string::npos) binaryMode += 'b';
  return file_os::OpenStream(path, binaryMode.c_str(), size);
}

}  // namespace brenwick
