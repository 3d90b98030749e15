/*
 * Keeps learners' requests in an SQLite file beside the dictionary until an applier has brought
 * them into it. RecordInTurn looks a message up by identity, changes the class kept for it and
 * queues the matching change in one transaction, so that the two tables agree. An applier reads
 * the queue with WaitingChanges, notes the new dictionary file with NoteReplacement before it goes
 * into place, and then drops the changes that file holds with CompleteReplacement;
 * RecoverReplacement settles a note left between those steps. Writes take their turn on a lock
 * file in InWritersTurn before they meet SQLite's own write lock.
 */
#include "learn/learning_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "dictionary/token_dictionary.h"
#include "learn/journal_locks.h"

namespace brenwick {
namespace {

// How long a request waits for the journal's write lock before it fails.
// Dovecot kills a pipe program after 10 s; a thousand learners at once each
// hold the lock for a few milliseconds.
constexpr int BusyTimeoutMilliseconds = 8000;
// 8000 ms in steps of 500 microseconds make 16000 tries. The real wait is somewhat longer, since
// usleep sleeps at least the time asked for.
constexpr int BusyPollMicroseconds = 500;

// The journal's layout; a journal of another version is refused rather than
// misread.
constexpr int SchemaVersion = 1;

// messages holds what is learned now, with the tokens first counted, so that they can be taken out
// again later. changes is the queue; AUTOINCREMENT never gives an id out twice, even after the
// queue is emptied, so deleting up to an id cannot hit a newer change. The tables with CHECK (one
// = 1) hold at most one row, which INSERT OR REPLACE overwrites. A change to these tables needs a
// new SchemaVersion, because IF NOT EXISTS leaves an existing table as it is.
constexpr char Schema[] = R"sql(
  CREATE TABLE IF NOT EXISTS messages(
    identity BLOB PRIMARY KEY,
    class INTEGER NOT NULL,
    reading INTEGER NOT NULL,
    tokens BLOB NOT NULL) WITHOUT ROWID;
  CREATE TABLE IF NOT EXISTS changes(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    remove_from INTEGER NOT NULL,
    add_to INTEGER NOT NULL,
    reading INTEGER NOT NULL,
    tokens BLOB NOT NULL);
  CREATE TABLE IF NOT EXISTS replacement(
    one INTEGER PRIMARY KEY CHECK (one = 1),
    through INTEGER NOT NULL,
    device INTEGER NOT NULL, inode INTEGER NOT NULL, size INTEGER NOT NULL,
    modified INTEGER NOT NULL, reading INTEGER NOT NULL, holds_messages INTEGER NOT NULL);
  CREATE TABLE IF NOT EXISTS applier(
    one INTEGER PRIMARY KEY CHECK (one = 1),
    let_go INTEGER NOT NULL);
  INSERT OR IGNORE INTO applier(one, let_go) VALUES(1, 0);
  CREATE TABLE IF NOT EXISTS dictionary_file(
    one INTEGER PRIMARY KEY CHECK (one = 1),
    device INTEGER NOT NULL, inode INTEGER NOT NULL, size INTEGER NOT NULL,
    modified INTEGER NOT NULL, reading INTEGER NOT NULL, holds_messages INTEGER NOT NULL);
)sql";

// Polls every half millisecond: SQLite's own timeout sleeps ever longer
// between tries, so among many short writers one waiter can miss every gap.
int PollWhileBusy(void*, int triesSoFar) {
  // SQLite counts the tries from 0 for each lock it waits for. Returning 0 gives up, and the
  // waiting call fails with SQLITE_BUSY; any other value makes it try again.
  if (triesSoFar >= BusyTimeoutMilliseconds * 1000 / BusyPollMicroseconds) return 0;
  usleep(BusyPollMicroseconds);
  return 1;
}

// These numbers are stored in the journal, so they must not change while SchemaVersion stays the
// same. On the way back, a code other than 1 reads as Specified.
int ReadingCode(MessageReading reading) { return reading == MessageReading::Full ? 1 : 0; }
MessageReading ReadingOfCode(int64_t code) {
  return code == 1 ? MessageReading::Full : MessageReading::Specified;
}

// One prepared statement, finalized with its scope.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    // A failed prepare leaves statement_ null and is kept in result_. Bind and Step then do
    // nothing, so callers can bind and step without checks between and ask once at the end.
    result_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
  }
  // Finalizing a null statement does nothing, so a failed prepare needs no case of its own.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int index, int64_t value) {
    if (Ok()) result_ = sqlite3_bind_int64(statement_, index, value);
  }
  // Binds as a blob, not as text: SQLite never holds a blob and a text equal, so an identity has
  // to be written and looked up through the same kind of binding.
  void Bind(int index, std::string_view blob) {
    // A zero-length blob needs a pointer that is not null to be a blob.
    static const char empty = 0;
    if (Ok()) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away before
      // the statement runs.
      result_ = sqlite3_bind_blob64(statement_, index, blob.empty() ? &empty : blob.data(),
                                    blob.size(), SQLITE_TRANSIENT);
    }
  }
  // SQLITE_ROW, SQLITE_DONE or a failure (also kept for Ok()).
  int Step() {
    if (!Ok()) return result_;
    const int rc = sqlite3_step(statement_);
    // A row and the end of the rows are not failures and leave result_ alone. That is how a caller
    // tells no row from an error: Step gives no SQLITE_ROW in both cases, but Ok() is false only
    // after an error.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) result_ = rc;
    return rc;
  }
  // For statements that return no rows; one that gave a row would count as not run.
  bool Run() { return Step() == SQLITE_DONE; }
  bool Ok() const { return result_ == SQLITE_OK; }

  int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
  // The view points into SQLite's memory and ends with the next Step or with the statement, so
  // what must last longer has to be copied. SQLite gives null for a blob of no bytes, which
  // becomes an empty view.
  std::string_view Blob(int column) const {
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return data == nullptr
               ? std::string_view()
               : std::string_view(static_cast<const char*>(data), static_cast<size_t>(size));
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int result_ = SQLITE_OK;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    // IMMEDIATE takes the write lock now (waiting for it under the busy
    // handler), so what is read inside is what the writes build on.
    begun_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    if (begun_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool Begun() const { return begun_; }
  bool Commit() {
    if (!begun_) return false;
    // Cleared before COMMIT so that the destructor does not roll back a transaction that has
    // ended. A COMMIT that fails can leave the transaction open, hence the ROLLBACK that follows
    // it here.
    begun_ = false;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

 private:
  sqlite3* db_;
  bool begun_ = false;
};

// Creates the journal file, when it is not there, readable and writable by
// its owner and its group: the learners of a site share it through a group,
// and Dovecot runs them with umask 0077. SQLite makes its -wal and -shm
// files with the permissions of the database file.
bool CreateShared(const std::string& path, JournalError& error) {
  // O_EXCL lets one process create the file, and that process alone sets its permissions. The
  // others get EEXIST and leave the file as they find it.
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
  if (descriptor < 0) {
    if (errno == EEXIST) return true;
    error = {path, std::strerror(errno)};
    return false;
  }
  // open applies the umask: 0660 under umask 0077 leaves 0600. fchmod is not subject to it and
  // gives the group its access back.
  const bool shared = fchmod(descriptor, 0660) == 0;
  // close may change errno, so the reason is saved first.
  const int savedErrno = errno;
  close(descriptor);
  if (!shared) {
    error = {path, std::strerror(savedErrno)};
    // Left in place, the file would meet the next learner as EEXIST and stay closed to the group.
    unlink(path.c_str());
    return false;
  }
  return true;
}

// Fills four parameters in a row from first on, so the SQL must name device, inode, size and
// modified in this order. NoteReplacement starts at 2, which leaves 6 and 7 for the rest.
void BindIdentity(Statement& statement, int first, const FileIdentity& file) {
  statement.Bind(first, file.device);
  statement.Bind(first + 1, file.inode);
  statement.Bind(first + 2, file.size);
  statement.Bind(first + 3, file.modifiedNanoseconds);
}

// A view of the caller's 32 bytes, good for as long as the identity itself lives.
std::string_view IdentityBytes(const MessageIdentity& identity) {
  return {reinterpret_cast<const char*>(identity.data()), identity.size()};
}

}  // namespace

std::string JournalPathOf(const std::string& dictionaryPath) { return dictionaryPath + ".journal"; }

const char* OutcomeText(LearnOutcome outcome) {
  switch (outcome) {
    case LearnOutcome::LearnedSpam:
      return "learned as spam";
    case LearnOutcome::LearnedHam:
      return "learned as ham";
    case LearnOutcome::MovedToSpam:
      return "moved from ham to spam";
    case LearnOutcome::MovedToHam:
      return "moved from spam to ham";
    case LearnOutcome::AlreadySpam:
      return "already spam";
    case LearnOutcome::AlreadyHam:
      return "already ham";
    case LearnOutcome::Forgotten:
      return "forgotten";
    case LearnOutcome::NotKnown:
      return "not known";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler that
  // warns about switches can point out an outcome added without a text.
  return "";
}

// Takes the connection and leaves null behind, so that the destructor of the moved-from journal
// does not close it.
LearningJournal::LearningJournal(LearningJournal&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      dictionaryPath_(std::move(other.dictionaryPath_)),
      path_(std::move(other.path_)) {}

LearningJournal::~LearningJournal() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

// Runs write while this process holds the writers' lock and gives back its result. Writers so
// queue on the lock file and do not all poll SQLite's lock at once. When the turn cannot be had,
// write does not run and error names the lock file, not the journal.
template <typename Write>
bool LearningJournal::InWritersTurn(JournalError& error, Write write) {
  const int descriptor = OpenJournalLockFile(dictionaryPath_, error);
  if (descriptor < 0) return false;
  // Closing the lock file ends the turn.
  struct Closer {
    int descriptor;
    ~Closer() { close(descriptor); }
  } closer{descriptor};
  if (!TakeJournalLock(descriptor, JournalLock::WritersTurn, WritersTurnWaitSeconds)) {
    error = {JournalLockPathOf(dictionaryPath_),
             errno == ETIMEDOUT ? "another writer of the journal held it for " +
                                      std::to_string(WritersTurnWaitSeconds) + " s"
                                : std::strerror(errno)};
    return false;
  }
  return write();
}

// SQLite gives 0 for a database whose user_version was never set, which is how a new journal is
// recognized. Without a row, version keeps the caller's value.
bool LearningJournal::ReadVersion(int64_t& version, JournalError& error) {
  Statement statement(db_, "PRAGMA user_version");
  if (statement.Step() == SQLITE_ROW) version = statement.Integer(0);
  return statement.Ok() || Fail(error);
}

// Returns false in each case, so that callers can write "ok || Fail(error)". The text is that of
// the connection's latest call, so it has to be asked for before other work on db_.
bool LearningJournal::Fail(JournalError& error) const {
  error.path = path_;
  error.reason = sqlite3_errmsg(db_);
  const int systemError = sqlite3_system_errno(db_);
  // The mask reduces an extended code to its primary one: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
  // SQLITE_BUSY. For a busy journal the system's error would add nothing about the cause.
  if (systemError != 0 && (sqlite3_errcode(db_) & 0xFF) != SQLITE_BUSY) {
    error.reason += " (";
    error.reason += std::strerror(systemError);
    error.reason += ")";
  }
  return false;
}

std::optional<LearningJournal> LearningJournal::Open(const std::string& dictionaryPath,
                                                     JournalError& error) {
  const std::string path = JournalPathOf(dictionaryPath);
  if (!CreateShared(path, error)) return std::nullopt;
  sqlite3* db = nullptr;
  // Opened without SQLITE_OPEN_CREATE: CreateShared has made the file with the group's
  // permissions, and SQLite must not make one with others.
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still gives a handle, which holds the message and has to be closed. It
    // is null only when there was no memory for it.
    error = {path, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
    sqlite3_close_v2(db);
    return std::nullopt;
  }
  // From here the journal owns db, so the early returns below close it.
  LearningJournal journal(db, dictionaryPath, path);
  // SQLite opens a write-protected file read-only without a word.
  if (sqlite3_db_readonly(db, "main") == 1) {
    error = {path, std::strerror(EACCES)};
    return std::nullopt;
  }
  // Set before the first query, so that the reads and writes that follow wait for a lock instead
  // of failing at once. Like synchronous, it belongs to the connection and not to the file, so
  // each Open sets it anew.
  sqlite3_busy_handler(db, PollWhileBusy, nullptr);
  // FULL: a commit is on the disk when it returns, so a request the learner
  // answered for survives a crash of the machine too.
  if (sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    journal.Fail(error);
    return std::nullopt;
  }
  // Neither SchemaVersion nor the 0 of a new journal, so a version that was not read is not taken
  // for either.
  int64_t version = -1;
  if (!journal.ReadVersion(version, error)) return std::nullopt;
  // The usual case: a journal already made is opened without waiting for the writers' turn.
  if (version == SchemaVersion) return journal;
  // A new journal is made in the writers' turn, so that of many learners
  // starting at once on it one makes it and the others find it made.
  const bool made = journal.InWritersTurn(error, [&] {
    // Read again inside the turn, since another learner may have made the journal while this one
    // waited.
    if (!journal.ReadVersion(version, error)) return false;
    if (version == SchemaVersion) return true;
    if (version != 0) {
      error = {path, "a journal of another version (" + std::to_string(version) + ")"};
      return false;
    }
    // WAL (kept by the file from now on): learners commit while an applier
    // reads the queue.
    if (sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return journal.Fail(error);
    }
    Transaction transaction(db);
    return (transaction.Begun() &&
            sqlite3_exec(db, Schema, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str(),
                         nullptr, nullptr, nullptr) == SQLITE_OK &&
            transaction.Commit()) ||
           journal.Fail(error);
  });
  if (!made) return std::nullopt;
  return journal;
}

bool LearningJournal::Record(const std::vector<LearnedMessage>& messages, LearnRequest request,
                             std::vector<LearnOutcome>& outcomes, JournalError& error) {
  return InWritersTurn(error, [&] { return RecordInTurn(messages, request, outcomes, error); });
}

// Records all the messages in one transaction, or none of them, so outcomes holds only when this
// returns true. A message sees what those before it wrote: two copies in one request to learn spam
// give LearnedSpam and AlreadySpam, and one change is queued. Must run inside the writers' turn.
bool LearningJournal::RecordInTurn(const std::vector<LearnedMessage>& messages,
                                   LearnRequest request, std::vector<LearnOutcome>& outcomes,
                                   JournalError& error) {
  outcomes.clear();
  Transaction transaction(db_);
  if (!transaction.Begun()) return Fail(error);
  // One queued change takes tokens out of one class, adds them to another, or both, with NoClass
  // for the side that has nothing to do. A message learned as spam, moved to ham and then
  // forgotten queues NoClass to spam, spam to ham, and ham to NoClass.
  const auto queue = [&](int32_t removeFrom, int32_t addTo, int64_t reading,
                         std::string_view tokens) {
    Statement insert(
        db_, "INSERT INTO changes(remove_from, add_to, reading, tokens) VALUES(?, ?, ?, ?)");
    insert.Bind(1, removeFrom);
    insert.Bind(2, addTo);
    insert.Bind(3, reading);
    insert.Bind(4, tokens);
    return insert.Run();
  };
  for (const LearnedMessage& message : messages) {
    const std::string_view identity = IdentityBytes(message.identity);
    std::optional<int32_t> known;
    int64_t knownReading = 0;
    std::string knownTokens;
    {
      Statement select(db_, "SELECT class, reading, tokens FROM messages WHERE identity = ?");
      select.Bind(1, identity);
      if (select.Step() == SQLITE_ROW) {
        known = static_cast<int32_t>(select.Integer(0));
        knownReading = select.Integer(1);
        // Copied, because the view ends with the statement at the close of this block.
        knownTokens = select.Blob(2);
      }
      if (!select.Ok()) return Fail(error);
    }
    bool written = true;
    if (request == LearnRequest::Forget) {
      if (!known) {
        outcomes.push_back(LearnOutcome::NotKnown);
        continue;
      }
      Statement remove(db_, "DELETE FROM messages WHERE identity = ?");
      remove.Bind(1, identity);
      // Queues the tokens and the reading kept from when the message was learned, not those of the
      // copy at hand, so that what is taken out is exactly what was added.
      written = remove.Run() && queue(*known, NoClass, knownReading, knownTokens);
      outcomes.push_back(LearnOutcome::Forgotten);
    } else {
      const int32_t wanted = request == LearnRequest::Spam ? SpamClass : HamClass;
      const bool spam = wanted == SpamClass;
      // An empty known does not equal any class, so an unknown message passes on to the insert
      // below.
      if (known == wanted) {
        // Nothing is written or queued; a second change would count the message twice.
        outcomes.push_back(spam ? LearnOutcome::AlreadySpam : LearnOutcome::AlreadyHam);
        continue;
      }
      if (known) {
        // What the message added to its class moves to the other: the tokens
        // of the copy first learned, whichever copy asks for the move.
        Statement update(db_, "UPDATE messages SET class = ? WHERE identity = ?");
        update.Bind(1, wanted);
        update.Bind(2, identity);
        written = update.Run() && queue(*known, wanted, knownReading, knownTokens);
        outcomes.push_back(spam ? LearnOutcome::MovedToSpam : LearnOutcome::MovedToHam);
      } else {
        // Encoded once and stored in both tables, so a later forget or move works from the same
        // bytes as this first change.
        const std::string tokens = EncodeLearnedTokens(message.tokens);
        Statement insert(
            db_, "INSERT INTO messages(identity, class, reading, tokens) VALUES(?, ?, ?, ?)");
        insert.Bind(1, identity);
        insert.Bind(2, wanted);
        insert.Bind(3, ReadingCode(message.reading));
        insert.Bind(4, tokens);
        written = insert.Run() && queue(NoClass, wanted, ReadingCode(message.reading), tokens);
        outcomes.push_back(spam ? LearnOutcome::LearnedSpam : LearnOutcome::LearnedHam);
      }
    }
    if (!written) return Fail(error);
  }
  if (!transaction.Commit()) return Fail(error);
  return true;
}

// Gives what is known of exactly this file. A file changed in size or modification time, or
// replaced by another, does not match and counts as unknown, as does a failed read.
std::optional<KnownDictionary> LearningJournal::Known(const FileIdentity& file) {
  // The file an applier has just renamed into place is known before its
  // replacement is completed.
  Statement select(db_,
                   "SELECT reading, holds_messages FROM dictionary_file WHERE device = ?1 AND "
                   "inode = ?2 AND size = ?3 AND modified = ?4 UNION ALL "
                   "SELECT reading, holds_messages FROM replacement WHERE device = ?1 AND "
                   "inode = ?2 AND size = ?3 AND modified = ?4");
  // The numbered parameters ?1 to ?4 occur in both halves of the query, so binding them once
  // serves both.
  BindIdentity(select, 1, file);
  if (select.Step() != SQLITE_ROW) return std::nullopt;
  return KnownDictionary{ReadingOfCode(select.Integer(0)), select.Integer(1) != 0};
}

// Overwrites the single row, so the journal knows one dictionary file at a time, besides a noted
// replacement.
bool LearningJournal::KeepKnown(const FileIdentity& file, const KnownDictionary& known,
                                JournalError& error) {
  Statement replace(db_,
                    "INSERT OR REPLACE INTO dictionary_file(one, device, inode, size, modified, "
                    "reading, holds_messages) VALUES(1, ?, ?, ?, ?, ?, ?)");
  BindIdentity(replace, 1, file);
  replace.Bind(5, ReadingCode(known.reading));
  replace.Bind(6, known.holdsMessages ? 1 : 0);
  return InWritersTurn(error, [&] { return replace.Run() || Fail(error); });
}

// Gives up to limit changes, oldest first. The order matters: CompleteReplacement deletes
// everything up to one id, so what has been applied must be an unbroken run from the front of the
// queue.
bool LearningJournal::WaitingChanges(size_t limit, std::vector<DictionaryChange>& changes,
                                     JournalError& error) {
  changes.clear();
  Statement select(db_,
                   "SELECT id, remove_from, add_to, reading, tokens FROM changes ORDER BY id "
                   "LIMIT ?");
  select.Bind(1, static_cast<int64_t>(limit));
  while (select.Step() == SQLITE_ROW) {
    DictionaryChange change;
    change.id = select.Integer(0);
    change.removeFrom = static_cast<int32_t>(select.Integer(1));
    change.addTo = static_cast<int32_t>(select.Integer(2));
    change.reading = ReadingOfCode(select.Integer(3));
    // A damaged change stops the whole batch, those already read included. Skipping it would let a
    // later through delete it without its having been applied.
    if (!DecodeLearnedTokens(select.Blob(4), change.tokens)) {
      error = {path_, "damaged: change " + std::to_string(change.id) + " cannot be read"};
      changes.clear();
      return false;
    }
    changes.push_back(std::move(change));
  }
  return select.Ok() || Fail(error);
}

bool LearningJournal::AnyWaiting(bool& waiting, JournalError& error) {
  // EXISTS stops at the first row, so the answer costs the same however long the queue is.
  Statement select(db_, "SELECT EXISTS (SELECT 1 FROM changes)");
  waiting = select.Step() == SQLITE_ROW && select.Integer(0) != 0;
  return select.Ok() || (waiting = false, Fail(error));
}

// Raises a counter instead of setting a flag: whoever kept an earlier value from LetGoAsked sees a
// new request by the difference, and two requests do not merge into one state that must be reset.
bool LearningJournal::AskApplierToLetGo(JournalError& error) {
  return InWritersTurn(error, [&] {
    return sqlite3_exec(db_, "UPDATE applier SET let_go = let_go + 1", nullptr, nullptr, nullptr) ==
               SQLITE_OK ||
           Fail(error);
  });
}

int64_t LearningJournal::LetGoAsked() {
  Statement select(db_, "SELECT let_go FROM applier");
  // A failed read gives 0, the counter's starting value, and is not reported.
  return select.Step() == SQLITE_ROW ? select.Integer(0) : 0;
}

// Must be committed before newFile is renamed to the dictionary's path. Otherwise a crash after
// the rename would leave changes in the queue that the file already holds, and they would be
// applied twice.
bool LearningJournal::NoteReplacement(int64_t through, const FileIdentity& newFile,
                                      const KnownDictionary& known, JournalError& error) {
  Statement replace(db_,
                    "INSERT OR REPLACE INTO replacement(one, through, device, inode, size, "
                    "modified, reading, holds_messages) VALUES(1, ?, ?, ?, ?, ?, ?, ?)");
  replace.Bind(1, through);
  BindIdentity(replace, 2, newFile);
  replace.Bind(6, ReadingCode(known.reading));
  replace.Bind(7, known.holdsMessages ? 1 : 0);
  return InWritersTurn(error, [&] { return replace.Run() || Fail(error); });
}

bool LearningJournal::CompleteReplacement(JournalError& error) {
  return InWritersTurn(error, [&] { return CompleteInTurn(error); });
}

// With through at 7 and changes 1 to 9 waiting, 8 and 9 stay for the next round; they were queued
// after the batch was read. Without a noted replacement nothing changes, since no id compares as
// at most NULL and the INSERT finds no row to copy. The note is deleted last because the two
// statements before it read from it.
bool LearningJournal::CompleteInTurn(JournalError& error) {
  Transaction transaction(db_);
  if (!transaction.Begun()) return Fail(error);
  // The noted file becomes the known one, and the changes it holds leave the
  // queue.
  const bool done =
      sqlite3_exec(db_,
                   "DELETE FROM changes WHERE id <= (SELECT through FROM replacement);"
                   "INSERT OR REPLACE INTO dictionary_file(one, device, inode, size, modified, "
                   "reading, holds_messages) SELECT 1, device, inode, size, modified, reading, "
                   "holds_messages FROM replacement;"
                   "DELETE FROM replacement;",
                   nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!done || !transaction.Commit()) return Fail(error);
  return true;
}

// Settles a note left by an applier that stopped early, judged by the file now at the dictionary's
// path; current is empty when there is none.
bool LearningJournal::RecoverReplacement(const std::optional<FileIdentity>& current,
                                         JournalError& error) {
  std::optional<FileIdentity> noted;
  {
    // Finalized at the end of this block, before the writes below. A read still open could hold an
    // older snapshot, from which SQLite refuses to go on to a write.
    Statement select(db_, "SELECT device, inode, size, modified FROM replacement");
    if (select.Step() == SQLITE_ROW) {
      noted =
          FileIdentity{select.Integer(0), select.Integer(1), select.Integer(2), select.Integer(3)};
    }
    if (!select.Ok()) return Fail(error);
  }
  if (!noted) return true;
  // The rename had happened, so the changes are in the file and only the last step is missing.
  // CompleteReplacement takes the writers' turn itself, so it is called outside one.
  if (current && *current == *noted) return CompleteReplacement(error);
  // The noted file never reached the path: its changes are still to apply.
  return InWritersTurn(error, [&] {
    return sqlite3_exec(db_, "DELETE FROM replacement", nullptr, nullptr, nullptr) == SQLITE_OK ||
           Fail(error);
  });
}

}  // namespace brenwick
