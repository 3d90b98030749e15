#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/file_replacement_os.h"
#include "platform/posix_path.h"

namespace brenwick::replacement {

SystemError LastRuntimeError() { return ErrnoError(errno); }

SystemError ErrnoError(int number) { return SystemError{number, std::strerror(number)}; }

std::string ResolveDestination(const char* path) {
  struct stat status;
  if (lstat(path, &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char resolved[PATH_MAX];
  // A dangling link cannot be resolved; the link itself is then replaced.
  if (realpath(path, resolved) == nullptr) return path;
  return resolved;
}

std::FILE* CreateNew(const std::string& path, bool& exists, SystemError& error) {
  // 0666 less the umask: the permissions a plain fopen would have given.
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    exists = errno == EEXIST;
    error = LastRuntimeError();
    return nullptr;
  }
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    error = LastRuntimeError();
    close(descriptor);
    unlink(path.c_str());
  }
  return file;
}

void CopyPermissions(const std::string& source, std::FILE* file) {
  struct stat status;
  if (stat(source.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    fchmod(fileno(file), status.st_mode & 07777);
  }
}

bool FlushToDisk(std::FILE* file, SystemError& error) {
  if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
    error = LastRuntimeError();
    return false;
  }
  return true;
}

bool RenameOver(const std::string& from, const std::string& to, SystemError& error) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    error = LastRuntimeError();
    return false;
  }
  // Make the new directory entry itself durable. The replacement has already
  // happened, so a folder that cannot be synced is not a failure of it.
  const int folder = open(FolderOf(to).c_str(), O_RDONLY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

}  // namespace brenwick::replacement
