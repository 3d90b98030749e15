/*
 * Finds, opens and queries the SQLite file that holds the registry, and brings its tables up to
 * date. Reading goes through OpenForReading, which creates nothing; writing goes through
 * OpenForWriting and then WriteTransaction, which takes the lock, runs the schema steps the store
 * still needs and the caller's work, and commits them together or not at all. A Statement keeps a
 * failed prepare until Step, so callers check in one place. Failures pass through Database::Error,
 * which joins SQLite's code with the system's errno and names the store; it therefore has to run
 * while the connection is still open.
 */
#include "registry/registry_store_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

namespace brenwick::registry_store {
namespace {

constexpr char DefaultStorePath[] = "/var/lib/quillmere/registry.db";

// A non-null pointer for empty data: SQLite binds a null pointer as SQL NULL.
constexpr char EmptyBytes[1] = {};

// A path that leads through a plain file (ENOTDIR) counts as missing, like ENOENT. A read-only
// file system counts as denied access, since no write can succeed there.
RegistryCode CodeForErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return RegistryCode::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return RegistryCode::AccessDenied;
    default:
      return RegistryCode::Failed;
  }
}

// The low byte is the primary code, so extended codes need no cases of their own: 1544, a
// read-only folder, is 6 * 256 + 8 and becomes SQLITE_READONLY. "Cannot open" has many causes, so
// there errno decides.
RegistryCode CodeForSqlite(int rc, int systemError) {
  switch (rc & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return RegistryCode::AccessDenied;
    case SQLITE_CANTOPEN:
      return systemError != 0 ? CodeForErrno(systemError) : RegistryCode::Failed;
    default:
      return RegistryCode::Failed;
  }
}

// Waits for another connection's lock by polling every millisecond. SQLite's
// own timeout sleeps ever longer between tries, so a reader among busy writers
// can miss every gap between their transactions and give up; short polls let
// it in at the next gap.
int PollWhileBusy(void*, int triesSoFar) {
  constexpr int PollMicroseconds = 1000;
  // At 1000 microseconds a try, the limit equals the timeout in milliseconds. Returning 0 makes
  // SQLite give up with SQLITE_BUSY, and 1 makes it try again.
  if (triesSoFar >= BusyTimeoutMilliseconds * 1000 / PollMicroseconds) return 0;
  usleep(PollMicroseconds);
  return 1;
}

}  // namespace

std::string StorePath() {
  const char* path = std::getenv("BRENWICK_REGISTRY");
  return path != nullptr && *path != '\0' ? std::string(path) : std::string(DefaultStorePath);
}

Database::~Database() {
  // The v2 form may be called while statements are still alive; SQLite then closes the connection
  // when the last one is finalized.
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

// Leaves the source without a connection, so that only one destructor closes it.
Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

Database& Database::operator=(Database&& other) noexcept {
  // Without this check, assigning an object to itself would close the very connection it is to
  // keep.
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

RegistryStatus Database::Error(int rc) const {
  const int systemError = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  std::string text = "registry store " + path_ + ": ";
  text += db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  // For a busy store errno could tell only of the refused lock, so SQLite's message stands alone.
  if (systemError != 0 && (rc & 0xFF) != SQLITE_BUSY) {
    text += " (";
    text += std::strerror(systemError);
    text += ")";
  }
  return {CodeForSqlite(rc, systemError), std::move(text)};
}

RegistryStatus Database::OpenForReading(const std::string& path) {
  path_ = path;
  struct stat status;
  // Asked before SQLite, whose open reports a missing file only as "cannot open"; errno tells
  // missing from forbidden.
  if (stat(path.c_str(), &status) != 0) {
    // Saved at once, because building the text may change errno.
    const int error = errno;
    return {CodeForErrno(error), "registry store " + path + ": " + std::strerror(error)};
  }
  if (S_ISDIR(status.st_mode)) {
    return {RegistryCode::Failed, "registry store " + path + ": " + std::strerror(EISDIR)};
  }
  const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) {
    RegistryStatus failure = Error(rc);
    // SQLite hands back a connection even when the open fails, and it must be closed too. Error
    // reads its message from that connection, so it goes first.
    sqlite3_close_v2(std::exchange(db_, nullptr));
    return failure;
  }
  sqlite3_busy_handler(db_, PollWhileBusy, nullptr);
  return {};
}

RegistryStatus Database::OpenForWriting(const std::string& path) {
  path_ = path;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has no folder part, and there is nothing to create for it.
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
      return {CodeForErrno(error.value()), "cannot create the folder " + folder.string() +
                                               " for the registry store " + path + ": " +
                                               error.message()};
    }
  }
  const int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    RegistryStatus failure = Error(rc);
    sqlite3_close_v2(std::exchange(db_, nullptr));
    return failure;
  }
  // SQLite quietly opens a write-protected file read-only; say so now rather
  // than at the first write.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    sqlite3_close_v2(std::exchange(db_, nullptr));
    return {RegistryCode::AccessDenied, "registry store " + path + ": " + std::strerror(EACCES)};
  }
  sqlite3_busy_handler(db_, PollWhileBusy, nullptr);
  return {};
}

Statement::Statement(const Database& db, const char* sql) {
  // On failure statement_ is null, which SQLite's finalize accepts, so the destructor needs no
  // check.
  prepareResult_ = sqlite3_prepare_v2(db.Get(), sql, -1, &statement_, nullptr);
}

Statement::~Statement() { sqlite3_finalize(statement_); }

void Statement::BindText(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before Step.
  // Parameters count from 1, while columns count from 0.
  sqlite3_bind_text(statement_, index, text.empty() ? EmptyBytes : text.data(),
                    static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::BindBlob(int index, std::span<const std::byte> data) {
  const void* bytes = data.empty() ? static_cast<const void*>(EmptyBytes) : data.data();
  sqlite3_bind_blob64(statement_, index, bytes, data.size(), SQLITE_TRANSIENT);
}

void Statement::BindInt(int index, int64_t value) { sqlite3_bind_int64(statement_, index, value); }

int Statement::Step() {
  if (prepareResult_ != SQLITE_OK) return prepareResult_;
  return sqlite3_step(statement_);
}

std::string_view Statement::ColumnText(int column) const {
  // The text is fetched before its length, because fetching may convert the value and change its
  // size. The view points into SQLite's memory and ends with the next Step or the Statement.
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text),
          static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
}

std::span<const std::byte> Statement::ColumnBlob(int column) const {
  const void* data = sqlite3_column_blob(statement_, column);
  // SQLite gives null for an empty blob as well as for NULL, so both come back as an empty span.
  if (data == nullptr) return {};
  return {static_cast<const std::byte*>(data),
          static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
}

int64_t Statement::ColumnInt(int column) const { return sqlite3_column_int64(statement_, column); }

RegistryStatus ReadSchemaVersion(const Database& db, int& version) {
  Statement statement(db, "PRAGMA user_version");
  const int rc = statement.Step();
  if (rc != SQLITE_ROW) return db.Error(rc);
  version = static_cast<int>(statement.ColumnInt(0));
  // An empty file reads as 0 and passes, to be filled by the first write. With two schema steps,
  // formats 0 to 2 are accepted and 3 is refused, so that a newer store is not misread.
  if (version < 0 || version > SchemaVersion) {
    return {RegistryCode::Failed, "registry store " + db.Path() + ": format " +
                                      std::to_string(version) + " is not one this program knows"};
  }
  return {};
}

RegistryStatus Execute(const Database& db, const char* sql) {
  // SQLite compiles only the first statement of the text, which is why the schema steps below are
  // separate strings.
  Statement statement(db, sql);
  const int rc = statement.Step();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return db.Error(rc);
  return {};
}

namespace {

// The statements that bring a store from one version to the next, the last
// of each marking the store with the version it reached. A new store
// (version 0) takes every step.
constexpr const char* SchemaTo1[] = {
    "CREATE TABLE IF NOT EXISTS keys ("
    " path TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,"
    " parent TEXT NOT NULL COLLATE NOCASE,"
    " name TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys (parent)",
    "CREATE TABLE IF NOT EXISTS registry_values ("
    " key TEXT NOT NULL COLLATE NOCASE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY (key, name))",
    "PRAGMA user_version = 1",
};
// The count of writes, and each value's version; the values there already
// take version 0.
constexpr const char* SchemaTo2[] = {
    "ALTER TABLE registry_values ADD COLUMN version INTEGER NOT NULL DEFAULT 0",
    "CREATE TABLE write_count (count INTEGER NOT NULL)",
    "INSERT INTO write_count (count) VALUES (0)",
    "PRAGMA user_version = 2",
};
// Indexed by the version a store has now: SchemaSteps[1] takes it from 1 to 2. New steps go at the
// end.
constexpr std::span<const char* const> SchemaSteps[] = {SchemaTo1, SchemaTo2};
static_assert(std::size(SchemaSteps) == SchemaVersion,
              "a new schema version needs the step that brings a store to it");

RegistryStatus EnsureSchema(const Database& db) {
  int version = 0;
  RegistryStatus status = ReadSchemaVersion(db, version);
  // A store at version 1 runs only SchemaTo2, and a current one runs nothing. The caller's
  // transaction covers the steps and the version mark, so a failure midway leaves the old format
  // whole.
  for (; status.Ok() && version < SchemaVersion; ++version) {
    for (const char* sql : SchemaSteps[version]) {
      status = Execute(db, sql);
      if (!status.Ok()) break;
    }
  }
  return status;
}

}  // namespace

RegistryStatus WriteTransaction(Database& db, const std::function<RegistryStatus()>& work) {
  // IMMEDIATE takes the write lock at the start (waiting for it under the busy
  // timeout), so two writers never deadlock upgrading read locks.
  RegistryStatus status = Execute(db, "BEGIN IMMEDIATE");
  if (!status.Ok()) return status;
  status = EnsureSchema(db);
  if (status.Ok()) status = work();
  if (status.Ok()) status = Execute(db, "COMMIT");
  // A failed COMMIT can leave the transaction open, while some errors make SQLite roll back by
  // itself; autocommit is 0 only while one is open. The result of ROLLBACK is dropped so that the
  // caller sees the first failure.
  if (!status.Ok() && sqlite3_get_autocommit(db.Get()) == 0) Execute(db, "ROLLBACK");
  return status;
}

}  // namespace brenwick::registry_store
