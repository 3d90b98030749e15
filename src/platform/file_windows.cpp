// Opening files on Windows: through the C runtime's streams, which open
// devices and pipes at once, so no open is kept waiting.
#include <cerrno>
#include <cstdio>

#include "platform/file.h"
#include "platform/file_os.h"
#include "platform/file_replacement_os.h"

namespace brenwick::file_os {

std::FILE* OpenStream(const char* path, const char* binaryMode, int64_t* size) {
  return OpenRegularStream(path, binaryMode, size);
}

std::unique_ptr<OpenedFile> OpenForReading(const char* path, int64_t* size, SystemError& error) {
  std::FILE* file = OpenFile(path, "r", size);
  if (file == nullptr) {
    error = errno != 0 ? replacement::LastRuntimeError() : replacement::ErrnoError(EIO);
    return nullptr;
  }
  // Every reader reads in blocks of its own: a stream buffer would only add
  // an allocation and a copy for every file.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return WrapStream(file);
}

}  // namespace brenwick::file_os
