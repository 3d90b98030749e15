// The registry off Windows, over the SQLite store of registry_store_posix.h.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "registry/registry.h"
#include "registry/registry_store_posix.h"

namespace brenwick {

using registry_store::Database;
using registry_store::Statement;

struct RegistryKey::Handle {
  // Closed when the store does not exist yet or holds no keys: then the key is
  // the root and has no values and no subkeys.
  Database db;
  // Canonical path: key names joined by single backslashes; "" is the root.
  std::string path;
  bool writable = false;
  // The store's schema version when the key was opened: a store of version 1
  // keeps no versions of its values.
  int schema = 0;
};

void RegistryKey::HandleDeleter::operator()(Handle* handle) const { delete handle; }

namespace {

// A key path split into its key names. Backslashes separate names; one
// trailing backslash is allowed, an empty name anywhere else is not.
struct KeyPath {
  std::vector<std::string_view> names;

  // The path of the first count names.
  std::string Prefix(size_t count) const {
    std::string path;
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) path += '\\';
      path += names[i];
    }
    return path;
  }
  std::string Canonical() const { return Prefix(names.size()); }
};

RegistryStatus ParseKeyPath(std::string_view path, KeyPath& parsed) {
  parsed.names.clear();
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return {};
  size_t start = 0;
  while (true) {
    const size_t end = std::min(path.find('\\', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (name.empty()) return {RegistryCode::BadName, "a key path has an empty key name"};
    if (name.size() > RegistryKeyNameLimit) {
      return {RegistryCode::BadName,
              "a key name is longer than " + std::to_string(RegistryKeyNameLimit) + " characters"};
    }
    if (name.find('\0') != std::string_view::npos) {
      return {RegistryCode::BadName, "a key name holds a NUL character"};
    }
    if (parsed.names.size() == RegistryKeyDepthLimit) {
      return {RegistryCode::BadName,
              "a key path is deeper than " + std::to_string(RegistryKeyDepthLimit) + " keys"};
    }
    parsed.names.push_back(name);
    if (end == path.size()) return {};
    start = end + 1;
  }
}

RegistryStatus CheckValueName(std::string_view name) {
  if (name.size() > RegistryValueNameLimit) {
    return {RegistryCode::BadName, "a value name is longer than " +
                                       std::to_string(RegistryValueNameLimit) + " characters"};
  }
  return {};
}

std::string KeyText(const std::string& path) {
  return path.empty() ? std::string("the root key") : "key " + path;
}

RegistryStatus NoSuchKey(const Database& db, const std::string& path) {
  return {RegistryCode::NotFound, "registry store " + db.Path() + ": no " + KeyText(path)};
}

// Whether the key at path exists in db (the root always does).
RegistryStatus FindKey(const Database& db, const std::string& path) {
  if (path.empty()) return {};
  Statement statement(db, "SELECT 1 FROM keys WHERE path = ?1");
  statement.BindText(1, path);
  const int rc = statement.Step();
  if (rc == SQLITE_ROW) return {};
  if (rc == SQLITE_DONE) return NoSuchKey(db, path);
  return db.Error(rc);
}

// Opens the existing store for writing; a store that does not exist is
// NotFound, since deleting from it must not create it.
RegistryStatus OpenExistingForWriting(Database& db) {
  const std::string path = registry_store::StorePath();
  struct stat status;
  if (stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return {RegistryCode::NotFound, "registry store " + path + ": " + std::strerror(errno)};
  }
  return db.OpenForWriting(path);
}

// The connection of an open key, or null (with status saying why).
const Database* KeyDatabase(const RegistryKey& key, RegistryStatus& status) {
  if (!key.IsOpen()) {
    status = {RegistryCode::Failed, "the registry key is not open"};
    return nullptr;
  }
  status = {};
  return &key.GetHandle()->db;
}

// Runs query, whose one parameter is key's path, handing each row to onRow.
// A key of a store that does not exist yet lists nothing.
template <typename OnRow>
RegistryStatus ListKeyRows(const RegistryKey& key, const char* query, OnRow onRow) {
  RegistryStatus status;
  const Database* db = KeyDatabase(key, status);
  if (db == nullptr || !db->IsOpen()) return status;
  Statement statement(*db, query);
  statement.BindText(1, key.GetHandle()->path);
  int rc;
  while ((rc = statement.Step()) == SQLITE_ROW) onRow(statement);
  return rc == SQLITE_DONE ? RegistryStatus{} : db->Error(rc);
}

// Runs query, whose parameters are key's path and the value name, and hands
// the value's row to onRow, whose status is the result; NotFound when the
// value is missing (or the store is).
template <typename OnRow>
RegistryStatus ReadValueRow(const RegistryKey& key, std::string_view name, const char* query,
                            OnRow onRow) {
  RegistryStatus status;
  const Database* db = KeyDatabase(key, status);
  if (db == nullptr) return status;
  status = CheckValueName(name);
  if (!status.Ok()) return status;
  const std::string& path = key.GetHandle()->path;
  if (!db->IsOpen()) {
    return {RegistryCode::NotFound, "registry store " + registry_store::StorePath() +
                                        ": no value \"" + std::string(name) + "\""};
  }
  Statement statement(*db, query);
  statement.BindText(1, path);
  statement.BindText(2, name);
  const int rc = statement.Step();
  if (rc == SQLITE_DONE) {
    return {RegistryCode::NotFound, "registry store " + db->Path() + ": no value \"" +
                                        std::string(name) + "\" under " + KeyText(path)};
  }
  if (rc != SQLITE_ROW) return db->Error(rc);
  return onRow(statement);
}

}  // namespace

RegistryStatus OpenRegistryKey(RegistryRoot, std::string_view path, RegistryKey& key) {
  key = RegistryKey();
  KeyPath parsed;
  RegistryStatus status = ParseKeyPath(path, parsed);
  if (!status.Ok()) return status;
  auto handle = std::make_unique<RegistryKey::Handle>();
  handle->path = parsed.Canonical();

  status = handle->db.OpenForReading(registry_store::StorePath());
  int version = 0;
  if (status.Ok()) status = registry_store::ReadSchemaVersion(handle->db, version);
  handle->schema = version;
  if (status.Ok() && version == 0) {
    // An empty store: like a missing one below.
    handle->db = Database();
    status = {RegistryCode::NotFound,
              "registry store " + registry_store::StorePath() + ": holds no keys"};
  }
  if (status.code == RegistryCode::NotFound) {
    // No store, or no keys in it: only the root exists, empty.
    if (!handle->path.empty()) {
      status.text += "; no " + KeyText(handle->path);
      return status;
    }
    key = RegistryKey(std::move(handle));
    return {};
  }
  if (!status.Ok()) return status;

  status = FindKey(handle->db, handle->path);
  if (status.Ok()) key = RegistryKey(std::move(handle));
  return status;
}

RegistryStatus CreateRegistryKey(RegistryRoot, std::string_view path, RegistryKey& key) {
  key = RegistryKey();
  KeyPath parsed;
  RegistryStatus status = ParseKeyPath(path, parsed);
  if (!status.Ok()) return status;
  auto handle = std::make_unique<RegistryKey::Handle>();
  handle->path = parsed.Canonical();
  handle->writable = true;
  handle->schema = registry_store::SchemaVersion;  // once the transaction below is done
  Database& db = handle->db;
  status = db.OpenForWriting(registry_store::StorePath());
  if (!status.Ok()) return status;

  status = registry_store::WriteTransaction(db, [&]() -> RegistryStatus {
    // Every key above the new one is created too; a key that exists, in
    // whatever case, is left as it is.
    for (size_t depth = 1; depth <= parsed.names.size(); ++depth) {
      Statement statement(db,
                          "INSERT OR IGNORE INTO keys (path, parent, name) VALUES (?1, ?2, ?3)");
      statement.BindText(1, parsed.Prefix(depth));
      statement.BindText(2, parsed.Prefix(depth - 1));
      statement.BindText(3, parsed.names[depth - 1]);
      const int rc = statement.Step();
      if (rc != SQLITE_DONE) return db.Error(rc);
    }
    return {};
  });
  if (status.Ok()) key = RegistryKey(std::move(handle));
  return status;
}

RegistryStatus QueryRegistryValue(const RegistryKey& key, std::string_view name,
                                  std::span<std::byte> buffer, RegistryValueInfo& info) {
  return ReadValueRow(
      key, name, "SELECT type, data FROM registry_values WHERE key = ?1 AND name = ?2",
      [&](const Statement& row) -> RegistryStatus {
        const std::span<const std::byte> data = row.ColumnBlob(1);
        info.type = static_cast<RegistryType>(static_cast<uint32_t>(row.ColumnInt(0)));
        info.size = data.size();
        if (buffer.empty()) return {};
        if (data.size() > buffer.size()) {
          return {RegistryCode::MoreData, "value \"" + std::string(name) + "\" holds " +
                                              std::to_string(data.size()) + " bytes, more than " +
                                              std::to_string(buffer.size())};
        }
        if (!data.empty()) std::memcpy(buffer.data(), data.data(), data.size());
        return {};
      });
}

RegistryStatus QueryRegistryVersion(const RegistryKey& key, std::string_view name,
                                    RegistryVersion& version) {
  // A reader never brings an older store up to date (that is a write): a
  // store of version 1 has no versions, which reads as 0 for every value.
  const bool counted = key.IsOpen() && key.GetHandle()->schema >= 2;
  return ReadValueRow(key, name,
                      counted ? "SELECT version FROM registry_values WHERE key = ?1 AND name = ?2"
                              : "SELECT 0 FROM registry_values WHERE key = ?1 AND name = ?2",
                      [&](const Statement& row) -> RegistryStatus {
                        version.mark = static_cast<uint64_t>(row.ColumnInt(0));
                        return {};
                      });
}

RegistryStatus SetRegistryValue(const RegistryKey& key, std::string_view name, RegistryType type,
                                std::span<const std::byte> data) {
  RegistryStatus status;
  const Database* opened = KeyDatabase(key, status);
  if (opened == nullptr) return status;
  RegistryKey::Handle& handle = *key.GetHandle();
  if (!handle.writable) {
    return {RegistryCode::AccessDenied, KeyText(handle.path) + " was opened for reading only"};
  }
  status = CheckValueName(name);
  if (!status.Ok()) return status;
  Database& db = handle.db;
  return registry_store::WriteTransaction(db, [&]() -> RegistryStatus {
    // Another process may have deleted the key since it was opened.
    RegistryStatus found = FindKey(db, handle.path);
    if (!found.Ok()) return found;
    // Counted, and the count kept as the value's version, in the same
    // transaction: a reader sees the new data with its new version.
    const RegistryStatus counted =
        registry_store::Execute(db, "UPDATE write_count SET count = count + 1");
    if (!counted.Ok()) return counted;
    Statement statement(db,
                        "INSERT INTO registry_values (key, name, type, data, version)"
                        " VALUES (?1, ?2, ?3, ?4, (SELECT count FROM write_count))"
                        " ON CONFLICT (key, name) DO UPDATE SET type = excluded.type,"
                        " data = excluded.data, version = excluded.version");
    statement.BindText(1, handle.path);
    statement.BindText(2, name);
    statement.BindInt(3, static_cast<int64_t>(type));
    statement.BindBlob(4, data);
    const int rc = statement.Step();
    return rc == SQLITE_DONE ? RegistryStatus{} : db.Error(rc);
  });
}

RegistryStatus ListRegistryValues(const RegistryKey& key, std::vector<RegistryValue>& values) {
  values.clear();
  return ListKeyRows(
      key, "SELECT name, type, data FROM registry_values WHERE key = ?1 ORDER BY rowid",
      [&](const Statement& row) {
        const std::span<const std::byte> data = row.ColumnBlob(2);
        values.push_back({std::string(row.ColumnText(0)),
                          static_cast<RegistryType>(static_cast<uint32_t>(row.ColumnInt(1))),
                          std::vector<std::byte>(data.begin(), data.end())});
      });
}

RegistryStatus ListRegistrySubkeys(const RegistryKey& key, std::vector<std::string>& names) {
  names.clear();
  return ListKeyRows(key,
                     "SELECT name FROM keys WHERE parent = ?1 ORDER BY name COLLATE NOCASE, name",
                     [&](const Statement& row) { names.emplace_back(row.ColumnText(0)); });
}

RegistryStatus DeleteRegistryValue(RegistryRoot, std::string_view path, std::string_view name) {
  KeyPath parsed;
  RegistryStatus status = ParseKeyPath(path, parsed);
  if (status.Ok()) status = CheckValueName(name);
  if (!status.Ok()) return status;
  const std::string canonical = parsed.Canonical();
  Database db;
  status = OpenExistingForWriting(db);
  if (!status.Ok()) return status;
  return registry_store::WriteTransaction(db, [&]() -> RegistryStatus {
    RegistryStatus found = FindKey(db, canonical);
    if (!found.Ok()) return found;
    Statement statement(db, "DELETE FROM registry_values WHERE key = ?1 AND name = ?2");
    statement.BindText(1, canonical);
    statement.BindText(2, name);
    const int rc = statement.Step();
    if (rc != SQLITE_DONE) return db.Error(rc);
    if (sqlite3_changes(db.Get()) == 0) {
      return {RegistryCode::NotFound, "registry store " + db.Path() + ": no value \"" +
                                          std::string(name) + "\" under " + KeyText(canonical)};
    }
    return {};
  });
}

RegistryStatus DeleteRegistryTree(RegistryRoot, std::string_view path) {
  KeyPath parsed;
  RegistryStatus status = ParseKeyPath(path, parsed);
  if (!status.Ok()) return status;
  const std::string canonical = parsed.Canonical();
  if (canonical.empty()) return {RegistryCode::BadName, "the root key cannot be deleted"};
  Database db;
  status = OpenExistingForWriting(db);
  if (!status.Ok()) return status;
  // The key and every key below it; UNION (not UNION ALL) ends the walk even
  // on a damaged store whose parent links form a loop.
  static constexpr const char* Deletions[] = {
      "WITH RECURSIVE tree(path) AS (SELECT path FROM keys WHERE path = ?1"
      " UNION SELECT keys.path FROM keys JOIN tree ON keys.parent = tree.path)"
      " DELETE FROM registry_values WHERE key IN (SELECT path FROM tree)",
      "WITH RECURSIVE tree(path) AS (SELECT path FROM keys WHERE path = ?1"
      " UNION SELECT keys.path FROM keys JOIN tree ON keys.parent = tree.path)"
      " DELETE FROM keys WHERE path IN (SELECT path FROM tree)",
  };
  return registry_store::WriteTransaction(db, [&]() -> RegistryStatus {
    RegistryStatus found = FindKey(db, canonical);
    if (!found.Ok()) return found;
    for (const char* sql : Deletions) {
      Statement statement(db, sql);
      statement.BindText(1, canonical);
      const int rc = statement.Step();
      if (rc != SQLITE_DONE) return db.Error(rc);
    }
    return {};
  });
}

std::string RegistryLocation() { return registry_store::StorePath(); }

const char* RegistryToolCommand() { return "brenwick-reg"; }

}  // namespace brenwick
