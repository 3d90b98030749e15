// POSIX and Linux calls: the learner is built off Windows only.
#include "learn/journal_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brenwick {

std::string JournalLockPathOf(const std::string& dictionaryPath) {
  return JournalPathOf(dictionaryPath) + ".lock";
}

int OpenJournalLockFile(const std::string& dictionaryPath, JournalError& error) {
  const std::string path = JournalLockPathOf(dictionaryPath);
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  if (descriptor < 0) {
    error = {path, std::strerror(errno)};
    return -1;
  }
  // Shared by the learners of a group, whatever their umask: the owner
  // widens a file it made too narrow.
  struct stat status;
  if (fstat(descriptor, &status) == 0 && (status.st_mode & 0660) != 0660 &&
      status.st_uid == geteuid()) {
    fchmod(descriptor, (status.st_mode | 0660) & 07777);
  }
  return descriptor;
}

bool TakeJournalLock(int descriptor, JournalLock lock, bool wait) {
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = lock == JournalLock::Applier ? 0 : 1;
  range.l_len = 1;
  for (;;) {
    if (fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EACCES) errno = EAGAIN;
    return false;
  }
}

}  // namespace brenwick
