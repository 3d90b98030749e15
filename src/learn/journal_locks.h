// The locks beside a journal, in one file, "<dictionary>.journal.lock": the
// applier's (one applier of a dictionary at a time) and the writers' turn
// (one writer of the journal at a time, the others asleep in the kernel's
// queue rather than polling SQLite's lock: a thousand learners polling at
// once spend the machine on the polls).
//
// Open file description locks: held by the open file (and by the copy a
// forked child has), released when its last descriptor is closed or its
// holders die, whatever other descriptors of the same file do.
#pragma once

#include <string>

#include "learn/learning_journal.h"

namespace brenwick {

enum class JournalLock { Applier, WritersTurn };

std::string JournalLockPathOf(const std::string& dictionaryPath);

// Opens the lock file, creating it readable and writable by its owner and
// its group whatever the umask. -1 with error set on failure.
int OpenJournalLockFile(const std::string& dictionaryPath, JournalError& error);

// How long a journal write waits for its turn (Dovecot kills a learner after
// 10 s), and --sync for the applier's lock (an applier's batch takes a
// fraction of a second; a minute is a stuck one).
inline constexpr unsigned WritersTurnWaitSeconds = 8;
inline constexpr unsigned ApplierWaitSeconds = 60;

// Takes the lock on the open lock file, waiting up to waitSeconds for it (0:
// not at all). False when it is held elsewhere (errno EAGAIN without a wait,
// ETIMEDOUT after it) or cannot be taken (errno says why).
bool TakeJournalLock(int descriptor, JournalLock lock, unsigned waitSeconds);

}  // namespace brenwick
