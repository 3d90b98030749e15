#include "platform/file.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace brenwick {

std::FILE* OpenFile(const char* path, const char* mode, int64_t* size) {
  if (size != nullptr) *size = -1;
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  std::string binaryMode(mode);
  if (binaryMode.find('b') == std::string::npos) binaryMode += 'b';
  std::FILE* file = std::fopen(path, binaryMode.c_str());
  if (file == nullptr) return nullptr;
  struct stat status;
  if (fstat(fileno(file), &status) != 0) return file;
  if (S_ISDIR(status.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  if (size != nullptr && S_ISREG(status.st_mode) && status.st_size > 0) {
    *size = static_cast<int64_t>(status.st_size);
  }
  return file;
}

}  // namespace brenwick
