// Forks and detaches with POSIX calls: the learner is built off Windows only.
#include "learn/background_applier.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <optional>
#include <string_view>

#include "learn/change_applier.h"
#include "learn/learning_journal.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"

namespace brenwick {
namespace {

// The detached applier's lines: the system log, one entry a line.
class SystemLogSink final : public OutputSink {
 public:
  void PrintText(std::string_view text) override {
    while (!text.empty()) {
      const size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      if (!line.empty()) {
        syslog(LOG_MAIL | LOG_ERR, "%.*s", static_cast<int>(line.size()), line.data());
      }
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
  }
};

void LogFailure(const JournalError& error) {
  syslog(LOG_MAIL | LOG_ERR, "%s: %s", error.path.c_str(), error.reason.c_str());
}

// What the linger time brought.
enum class Linger { MoreWaits, Idle, LetGo, Failed };

// Waits up to the linger time for a change, looking every poll. A caller
// that applies at once (--sync) cuts the wait short: it waits for the lock.
Linger AwaitMore(LearningJournal& journal, JournalError& error) {
  const int64_t letGo = journal.LetGoAsked();
  for (int waited = 0; waited < ApplierLingerMilliseconds; waited += ApplierPollMilliseconds) {
    usleep(ApplierPollMilliseconds * 1000);
    if (journal.LetGoAsked() != letGo) return Linger::LetGo;
    bool waiting = false;
    if (!journal.AnyWaiting(waiting, error)) return Linger::Failed;
    if (waiting) return Linger::MoreWaits;
  }
  return Linger::Idle;
}

// The detached process: applies until nothing has waited for the linger
// time, lets the lock go, and looks once more, since a learner that
// recorded a request while the lock was held started nobody. Returns the
// exit status.
int ApplyInBackground(const std::string& dictionaryPath, const Registry& registry,
                      std::optional<ApplierLock> lock) {
  openlog("brenwick-learn", LOG_PID, LOG_MAIL);
  // Background work: the learners that IMAP commands wait for go first.
  setpriority(PRIO_PROCESS, 0, ApplierNiceness);
  SystemFileSystem files;
  SystemLogSink log;
  JournalError error;
  std::optional<LearningJournal> journal = LearningJournal::Open(dictionaryPath, error);
  if (!journal) {
    LogFailure(error);
    return 1;
  }
  ChangeApplier applier(dictionaryPath, *journal, registry, files, log);
  while (lock) {
    Linger linger = Linger::MoreWaits;
    while (linger == Linger::MoreWaits) {
      if (!applier.ApplyWaiting(error)) {
        // What was not saved waits for the next learner or --sync.
        LogFailure(error);
        return 1;
      }
      linger = AwaitMore(*journal, error);
    }
    if (linger == Linger::Failed) {
      LogFailure(error);
      return 1;
    }
    lock.reset();
    // The caller that asked applies everything itself.
    if (linger == Linger::LetGo) break;
    bool waiting = false;
    if (!journal->AnyWaiting(waiting, error)) {
      LogFailure(error);
      return 1;
    }
    if (!waiting) break;
    lock = ApplierLock::Take(dictionaryPath, ApplierLock::Wait::No, error);
    if (!lock && !error.reason.empty()) {
      LogFailure(error);
      return 1;
    }
  }
  return 0;
}

// Standard input, output and error of the detached process: /dev/null, so
// that the caller (Dovecot waits for the pipe program's output to close)
// is not held by it.
void LeaveStandardDescriptors() {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  for (int descriptor = 0; descriptor < 3; ++descriptor) dup2(null, descriptor);
  if (null > 2) close(null);
}

}  // namespace

void StartBackgroundApplier(const std::string& dictionaryPath, const Registry& registry) {
  JournalError error;
  std::optional<ApplierLock> lock = ApplierLock::Take(dictionaryPath, ApplierLock::Wait::No, error);
  if (!lock) {
    if (!error.reason.empty()) {
      openlog("brenwick-learn", LOG_PID, LOG_MAIL);
      LogFailure(error);
    }
    return;
  }
  // Two forks: the middle process ends at once, so the applier is nobody's
  // child to wait for (IMAPSieve kills the learner it waits for after 10 s)
  // and, in a session of its own, no signal of the caller's terminal or
  // process group reaches it.
  const pid_t middle = fork();
  if (middle < 0) {
    openlog("brenwick-learn", LOG_PID, LOG_MAIL);
    syslog(LOG_MAIL | LOG_ERR, "%s: cannot start the applier: %m", dictionaryPath.c_str());
    return;
  }
  if (middle == 0) {
    setsid();
    const pid_t applier = fork();
    if (applier != 0) _exit(applier < 0 ? 1 : 0);
    LeaveStandardDescriptors();
    _exit(ApplyInBackground(dictionaryPath, registry, std::move(lock)));
  }
  // The lock is the applier's now: this process's descriptor goes, the
  // lock stays with the applier's.
  lock.reset();
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace brenwick
