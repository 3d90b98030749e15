// The SQLite database behind the registry off Windows: connections, statements,
// the schema and the write transaction. Used only by registry_posix.cpp.
//
// Schema (user_version 2):
//   keys(path, parent, name)  one row per key but the root; path is the full
//                             path (segments joined by '\'), parent the path
//                             of the key above ("" under the root)
//   registry_values(key, name, type, data, version)
//                             version: write_count.count at the value's last
//                             write
//   write_count(count)        one row: the values written since the store
//                             was made; only ever grows, so that no version
//                             comes twice, a deleted value's included
// Paths and value names compare with COLLATE NOCASE, which folds only the
// ASCII letters, as the rest of the system does. A database whose
// user_version is 0 holds no keys yet. A store of version 1 (no versions, no
// count) reads as one whose values all have version 0, and the first write
// brings it to version 2, its values keeping version 0.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "registry/registry.h"

namespace brenwick::registry_store {

// How long an operation waits for another process's lock before giving up.
inline constexpr int BusyTimeoutMilliseconds = 2000;
inline constexpr int SchemaVersion = 2;

// The store's file: BRENWICK_REGISTRY, or the machine-wide default.
std::string StorePath();

// One connection; closed when destroyed.
class Database {
 public:
  Database() = default;
  ~Database();
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;

  sqlite3* Get() const { return db_; }
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }

  // Opens the existing store read-only. NotFound when there is none.
  RegistryStatus OpenForReading(const std::string& path);
  // Opens the store for writing, creating it and its folder when missing.
  RegistryStatus OpenForWriting(const std::string& path);

  // The status of a failed SQLite call rc, naming the store.
  RegistryStatus Error(int rc) const;

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
};

// One prepared statement with positional parameters bound from 1; finalized
// when destroyed. All SQL is fixed text; data only ever travels as parameters.
class Statement {
 public:
  Statement(const Database& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int PrepareResult() const { return prepareResult_; }
  void BindText(int index, std::string_view text);
  void BindBlob(int index, std::span<const std::byte> data);
  void BindInt(int index, int64_t value);
  // SQLITE_ROW, SQLITE_DONE or an error code (a failed prepare's code first).
  int Step();

  std::string_view ColumnText(int column) const;
  std::span<const std::byte> ColumnBlob(int column) const;
  int64_t ColumnInt(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
  int prepareResult_;
};

// The schema version of an open store, or a failure (a corrupt file).
RegistryStatus ReadSchemaVersion(const Database& db, int& version);

// Runs work inside one immediate transaction on db (opened for writing),
// creating the schema first when the store is new, or bringing an older one
// to SchemaVersion. Commits when work returns
// Ok, rolls back otherwise.
RegistryStatus WriteTransaction(Database& db, const std::function<RegistryStatus()>& work);

// Runs one statement that returns no rows.
RegistryStatus Execute(const Database& db, const char* sql);

}  // namespace brenwick::registry_store
