/*
 * Reads a path's status with stat and packs it into a FileIdentity, or turns errno into a
 * SystemError.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/file_identity.h"

namespace brenwick {

std::optional<FileIdentity> IdentityOfFile(const char* path, SystemError& error) {
  struct stat status;
  if (stat(path, &status) != 0) {
    const int number = errno;
    error = SystemError{number, std::strerror(number)};
    return std::nullopt;
  }
  // 2 s and 5 ns give 2000000005; widening before the multiplication keeps a 32-bit time_t from
  // overflowing.
  return FileIdentity{
      static_cast<int64_t>(status.st_dev), static_cast<int64_t>(status.st_ino),
      static_cast<int64_t>(status.st_size),
      static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

std::optional<FileIdentity> IdentityOfFile(const char* path) {
  SystemError ignored;
  return IdentityOfFile(path, ignored);
}

}  // namespace brenwick
