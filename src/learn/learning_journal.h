// The journal beside a dictionary that learning keeps: which messages the
// dictionary holds as spam or ham (with the tokens each added), and the
// changes that are durable but not yet in the dictionary file, in order.
//
// A SQLite database at "<dictionary>.journal". Recording a request is one
// transaction that both settles what it does to the message (learned, moved,
// already so, forgotten, not known) and queues the change it makes to the
// dictionary, so that a request is exactly once from the moment it commits,
// whatever runs or dies after. Applying changes is the applier's work (see
// change_applier.h): it loads the dictionary, applies the waiting changes,
// and before the replaced file is renamed into place notes which changes the
// new file holds and the new file's identity; after the rename it takes the
// changes off the queue. Whichever of the two notes a crash falls between,
// the next applier finds out from the file's identity whether the new file
// is in place.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "learn/dictionary_change.h"
#include "learn/learned_message.h"
#include "message/message_reading.h"
#include "platform/file_identity.h"

namespace brenwick {

// The journal of the dictionary at dictionaryPath.
std::string JournalPathOf(const std::string& dictionaryPath);

// What decides whether a dictionary takes a run's tokens: its reading, and
// whether it holds any message yet (an empty one takes either reading).
struct KnownDictionary {
  MessageReading reading = MessageReading::Specified;
  bool holdsMessages = false;
};

// What a user asks of a message.
enum class LearnRequest { Spam, Ham, Forget };

// What a request does, settled when it is recorded.
enum class LearnOutcome {
  LearnedSpam,
  LearnedHam,
  MovedToSpam,
  MovedToHam,
  AlreadySpam,
  AlreadyHam,
  Forgotten,
  NotKnown,
};

// How the learner's lines name an outcome: "learned as spam", "moved from
// ham to spam", "already spam", "forgotten", "not known", ...
const char* OutcomeText(LearnOutcome outcome);

// A failure of the journal: the path and SQLite's (or the system's) reason.
struct JournalError {
  std::string path;
  std::string reason;
};

class LearningJournal {
 public:
  LearningJournal(const LearningJournal&) = delete;
  LearningJournal& operator=(const LearningJournal&) = delete;
  LearningJournal(LearningJournal&& other) noexcept;
  LearningJournal& operator=(LearningJournal&&) = delete;
  ~LearningJournal();

  // Opens the journal of the dictionary, creating it when it does not exist
  // (readable and writable by its owner and its group, whatever the umask:
  // the learners of a site share it through a group). nullopt with error set
  // when it cannot be opened, created or read.
  static std::optional<LearningJournal> Open(const std::string& dictionaryPath,
                                             JournalError& error);

  const std::string& Path() const { return path_; }

  // Records the request for each message, in order: settles its outcome
  // against what the journal holds (the queued changes and the messages
  // before it included) and, when it changes the dictionary, queues the
  // change. One transaction for them all: on false (error set) nothing was
  // recorded. outcomes gets one outcome a message.
  bool Record(const std::vector<LearnedMessage>& messages, LearnRequest request,
              std::vector<LearnOutcome>& outcomes, JournalError& error);

  // What the journal last saw of the dictionary file with the given
  // identity: nullopt when it has no word of that file (a load of the file
  // then tells).
  std::optional<KnownDictionary> Known(const FileIdentity& file);
  // Keeps what a load of the file with that identity found. False on failure.
  bool KeepKnown(const FileIdentity& file, const KnownDictionary& known, JournalError& error);

  // The applier's side. Changes queued, from the oldest; at most limit.
  bool WaitingChanges(size_t limit, std::vector<DictionaryChange>& changes, JournalError& error);
  // Whether any change is waiting. False on failure, too (error set).
  bool AnyWaiting(bool& waiting, JournalError& error);
  // A caller that applies at once (--sync) asks an applier that waits for
  // more to let the lock go; the applier sees the count change.
  bool AskApplierToLetGo(JournalError& error);
  int64_t LetGoAsked();
  // Notes, durably, that the file with identity newFile (not yet renamed
  // into place) holds every change up to and including through, and what
  // it is.
  bool NoteReplacement(int64_t through, const FileIdentity& newFile, const KnownDictionary& known,
                       JournalError& error);
  // The new file is in place: the changes it holds leave the queue.
  bool CompleteReplacement(JournalError& error);
  // Settles a replacement that a crash interrupted, given the identity of
  // the dictionary file now in place (nullopt: no file): completed when it is
  // the noted file, forgotten otherwise (its changes wait again).
  bool RecoverReplacement(const std::optional<FileIdentity>& current, JournalError& error);

 private:
  LearningJournal(sqlite3* db, std::string dictionaryPath, std::string path)
      : db_(db), dictionaryPath_(std::move(dictionaryPath)), path_(std::move(path)) {}
  bool Fail(JournalError& error) const;
  bool ReadVersion(int64_t& version, JournalError& error);
  bool RecordInTurn(const std::vector<LearnedMessage>& messages, LearnRequest request,
                    std::vector<LearnOutcome>& outcomes, JournalError& error);
  bool CompleteInTurn(JournalError& error);
  // Runs write, one SQLite write of the journal, in the writers' turn (see
  // journal_locks.h). False with error set when the turn cannot be had or
  // write fails.
  template <typename Write>
  bool InWritersTurn(JournalError& error, Write write);

  sqlite3* db_;
  std::string dictionaryPath_;
  std::string path_;
};

}  // namespace brenwick
