// POSIX and Linux calls: the learner is built off Windows only.
#include "learn/journal_locks.h"

#include <fcntl.h>
#include <signal.h>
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

bool TakeJournalLock(int descriptor, JournalLock lock, unsigned waitSeconds) {
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = lock == JournalLock::Applier ? 0 : 1;
  range.l_len = 1;
  if (waitSeconds == 0) {
    if (fcntl(descriptor, F_OFD_SETLK, &range) == 0) return true;
    if (errno == EACCES) errno = EAGAIN;
    return false;
  }
  // The wait is a blocking one, ended by an alarm: waiters sleep in the
  // kernel's queue, and none waits for good behind a holder that hangs.
  struct sigaction onAlarm = {};
  onAlarm.sa_handler = [](int) {};  // no SA_RESTART: the wait ends with EINTR
  sigemptyset(&onAlarm.sa_mask);
  struct sigaction before;
  sigaction(SIGALRM, &onAlarm, &before);
  const unsigned pending = alarm(waitSeconds);
  const bool taken = fcntl(descriptor, F_OFD_SETLKW, &range) == 0;
  const int failure = errno;
  alarm(0);
  sigaction(SIGALRM, &before, nullptr);
  if (pending != 0) alarm(pending);
  if (taken) return true;
  errno = failure == EINTR ? ETIMEDOUT : failure;
  return false;
}

}  // namespace brenwick
