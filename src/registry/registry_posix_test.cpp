// The SQLite store behind the registry off Windows: where it lives, what
// happens when it is missing, damaged, locked or written by several processes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "registry/registry.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;

// Shared by the helpers below, so a test names just the path under this root.
constexpr RegistryRoot Root = RegistryRoot::LocalMachine;
constexpr char KeyPath[] = "SOFTWARE\\Wow6432Node\\Quillmere\\Test";

// Lays the number out lowest byte first, whatever the byte order of the machine: Dword(0x00010005)
// gives 05 00 01 00. Read puts the bytes together in the same order.
std::vector<std::byte> Dword(uint32_t value) {
  return {std::byte(value & 0xFF), std::byte((value >> 8) & 0xFF), std::byte((value >> 16) & 0xFF),
          std::byte(value >> 24)};
}

using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Creates the key before setting the value, so a test can write to a path that does not exist yet.
// A failure to create is returned at once, and the value is then not attempted.
RegistryStatus Write(std::string_view path, std::string_view name,
                     const std::vector<std::byte>& data) {
  RegistryKey key;
  RegistryStatus status = CreateRegistryKey(Root, path, key);
  if (!status.Ok()) return status;
  return SetRegistryValue(key, name, RegistryType::Dword, data);
}

// The four-byte value name of the key at path, or a failure.
RegistryStatus Read(std::string_view path, std::string_view name, uint32_t& value) {
  // A key that cannot be opened returns here with the caller's value untouched. Past this point
  // value is overwritten even when the query fails, so callers must check the status before they
  // trust it.
  RegistryKey key;
  RegistryStatus status = OpenRegistryKey(Root, path, key);
  if (!status.Ok()) return status;
  std::byte buffer[4] = {};
  RegistryValueInfo info;
  status = QueryRegistryValue(key, name, buffer, info);
  value = static_cast<uint32_t>(buffer[0]) | static_cast<uint32_t>(buffer[1]) << 8 |
          static_cast<uint32_t>(buffer[2]) << 16 | static_cast<uint32_t>(buffer[3]) << 24;
  // The buffer starts as zeros, so a shorter value would pass for a small number. The size check
  // turns it into a failure instead.
  if (status.Ok() && info.size != 4) return {RegistryCode::Failed, "torn value"};
  return status;
}

// Points the store at a fresh folder of its own for each test.
class RegistryStore : public testing::Test {
 protected:
  // Only the path is set; no store file exists until a test writes one.
  void SetUp() override { UseStore(folder_ / "registry.db"); }

  void UseStore(const fs::path& path) {
    store_ = path;
    // The variable belongs to the whole process and passes to forked children, which is how the
    // child processes below find the same store. The last argument replaces the value left by the
    // test before.
    setenv("BRENWICK_REGISTRY", path.c_str(), 1);
  }

  // Must stay declared before folder_, whose initializer calls it; members are initialized in the
  // order of declaration.
  testing_support::ScratchFolder scratch_;
  const fs::path folder_ = scratch_.Folder();
  fs::path store_;
};

TEST_F(RegistryStore, LivesWhereTheEnvironmentSaysOrInTheMachineWideDefault) {
  EXPECT_EQ(RegistryLocation(), store_.string());
  // An empty variable counts as unset, so it gives the default path and not a store with an empty
  // name.
  setenv("BRENWICK_REGISTRY", "", 1);
  EXPECT_EQ(RegistryLocation(), "/var/lib/quillmere/registry.db");
  unsetenv("BRENWICK_REGISTRY");
  EXPECT_EQ(RegistryLocation(), "/var/lib/quillmere/registry.db");
}

TEST_F(RegistryStore, AMissingStoreReadsAsAnEmptyRegistryAndIsNotCreated) {
  // The parent folder is missing too, so the test can tell whether a mere lookup creates it.
  UseStore(folder_ / "sub" / "registry.db");
  RegistryKey key;
  const RegistryStatus status = OpenRegistryKey(Root, KeyPath, key);
  EXPECT_EQ(status.code, RegistryCode::NotFound);
  // The text must name the store, so that a missing file can be told from a missing key in an
  // existing one.
  EXPECT_NE(status.text.find(store_.string()), std::string::npos) << status.text;
  // The empty path is the root itself, which opens even without a store and lists no values.
  ASSERT_TRUE(OpenRegistryKey(Root, "", key).Ok());
  std::vector<RegistryValue> values;
  EXPECT_TRUE(ListRegistryValues(key, values).Ok());
  EXPECT_TRUE(values.empty());
  // Deleting changes the store, yet with nothing to delete it must answer NotFound and not make a
  // store first.
  EXPECT_EQ(DeleteRegistryTree(Root, KeyPath).code, RegistryCode::NotFound);
  EXPECT_FALSE(fs::exists(folder_ / "sub"));

  // A write creates the folder and the store.
  ASSERT_TRUE(Write(KeyPath, "v", Dword(7)).Ok());
  uint32_t value = 0;
  ASSERT_TRUE(Read(KeyPath, "v", value).Ok());
  EXPECT_EQ(value, 7u);
}

TEST_F(RegistryStore, AnEmptyFileIsAnEmptyStore) {
  // SQLite takes a file of zero bytes for a new database with user_version 0. Reading finds no key
  // in it, and the first write runs every schema step.
  WriteBytes(store_, "");
  RegistryKey key;
  EXPECT_EQ(OpenRegistryKey(Root, KeyPath, key).code, RegistryCode::NotFound);
  ASSERT_TRUE(Write(KeyPath, "v", Dword(1)).Ok());
  uint32_t value = 0;
  EXPECT_TRUE(Read(KeyPath, "v", value).Ok());
}

TEST_F(RegistryStore, ADamagedStoreFailsWithoutHarmAndIsLeftAsItWas) {
  ASSERT_TRUE(Write(KeyPath, "v", Dword(1)).Ok());
  const std::string good = ReadBytes(store_);
  // Guards the cases below: the file must be longer than the 100 bytes they keep, and longer than
  // the 512 that "cut short" leaves, or that case would damage nothing.
  ASSERT_GT(good.size(), 1024u);
  // The first 100 bytes are SQLite's file header, which also holds user_version. The two cases
  // that keep it still look like a database of a known format, so the damage shows only when the
  // pages behind it are read.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"text", std::string(4096, 'x')},
      {"header only", good.substr(0, 100) + std::string(good.size() - 100, '\0')},
      {"pages scrambled", good.substr(0, 100) + std::string(good.size() - 100, '\xA5')},
      {"cut short", good.substr(0, 512)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(store_, c.bytes);
    uint32_t value = 0;
    const RegistryStatus read = Read(KeyPath, "v", value);
    EXPECT_FALSE(read.Ok());
    // SQLite's codes for a corrupt file or one that is no database fall to the default branch of
    // CodeForSqlite, which gives Failed. AccessDenied would send the user looking at permissions.
    EXPECT_NE(read.code, RegistryCode::AccessDenied);
    const RegistryStatus write = Write(KeyPath, "v", Dword(2));
    EXPECT_FALSE(write.Ok());
    EXPECT_NE(write.text.find(store_.string()), std::string::npos) << write.text;
    // Comparing every byte shows that the refused write neither repaired the file nor began it
    // anew, so whatever can still be recovered from it remains.
    EXPECT_EQ(ReadBytes(store_), c.bytes);
  }
}

TEST_F(RegistryStore, AFolderInTheWayIsReportedWithItsPathAndReason) {
  // A plain file stands where the store's folder should be, so creating the folder fails before
  // SQLite is asked to open anything.
  WriteBytes(folder_ / "file", "x");
  UseStore(folder_ / "file" / "registry.db");
  RegistryStatus status = Write(KeyPath, "v", Dword(1));
  EXPECT_FALSE(status.Ok());
  EXPECT_NE(status.text.find("Not a directory"), std::string::npos) << status.text;
  EXPECT_NE(status.text.find(store_.string()), std::string::npos) << status.text;

  // Here the store's own path is a folder. Writing fails when SQLite opens it, while reading is
  // stopped by the check for a folder in OpenForReading.
  fs::create_directory(folder_ / "folder");
  UseStore(folder_ / "folder");
  status = Write(KeyPath, "v", Dword(1));
  EXPECT_FALSE(status.Ok());
  EXPECT_NE(status.text.find(store_.string()), std::string::npos) << status.text;
  uint32_t value = 0;
  EXPECT_FALSE(Read(KeyPath, "v", value).Ok());
}

// Runs check as an unprivileged user (root ignores file permissions): in a
// child process that gives up root, when the test runs as root.
bool RunUnprivileged(const fs::path& folder, bool (*check)()) {
  // Without root the permissions already apply, so check runs in this process. It is a plain
  // function pointer and can capture nothing; it finds the store through the environment.
  if (geteuid() != 0) return check();
  constexpr uid_t Nobody = 65534;
  // The child must own the folder to create the store in it and to change the folder's mode later.
  if (chown(folder.c_str(), Nobody, Nobody) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    // The group has to go first: once the user id is no longer root's, the process may not change
    // its group.
    const bool dropped = setgid(Nobody) == 0 && setuid(Nobody) == 0;
    // _exit leaves without running the exit handlers or flushing the output buffers copied from
    // the parent. The exit code carries the result: 0 when check held, 1 otherwise.
    _exit(dropped && check() ? 0 : 1);
  }
  int exitStatus = 0;
  // The test for pid > 0 comes first because a failed fork gives -1, and waitpid(-1) would wait
  // for any child. A child killed by a signal counts as a failure too.
  return pid > 0 && waitpid(pid, &exitStatus, 0) == pid && WIFEXITED(exitStatus) &&
         WEXITSTATUS(exitStatus) == 0;
}

TEST_F(RegistryStore, PermissionsAreAccessDenied) {
  EXPECT_TRUE(RunUnprivileged(folder_, [] {
    const std::string store = RegistryLocation();
    uint32_t value = 0;
    // The store is made inside check so that the unprivileged user owns it; only the owner may
    // change its mode below.
    if (!Write(KeyPath, "v", Dword(1)).Ok()) return false;
    // A write-protected store: the write is refused, the value kept.
    chmod(store.c_str(), 0444);
    // SQLite would open this file read-only without complaint. OpenForWriting asks for that and
    // refuses, so the write fails before a transaction starts.
    const RegistryStatus write = Write(KeyPath, "v", Dword(2));
    if (write.code != RegistryCode::AccessDenied) return false;
    if (write.text.find(store) == std::string::npos) return false;
    if (!Read(KeyPath, "v", value).Ok() || value != 1) return false;
    // An unreadable store.
    chmod(store.c_str(), 0);
    // With mode 0 the file can still be found by stat, so the refusal comes from SQLite's open,
    // and errno turns its general "cannot open" into AccessDenied.
    if (Read(KeyPath, "v", value).code != RegistryCode::AccessDenied) return false;
    // A folder the user may not write into.
    const std::string folder = fs::path(store).parent_path().string();
    chmod(store.c_str(), 0644);
    chmod(folder.c_str(), 0555);
    // The file itself is writable again, but SQLite has to create its journal beside it, and the
    // folder forbids that.
    const RegistryStatus journal = Write(KeyPath, "v", Dword(3));
    // The folder's mode is restored before the result is judged, so it is writable again whatever
    // the outcome. The value read afterwards must still be 1, not the refused 3.
    chmod(folder.c_str(), 0755);
    return journal.code == RegistryCode::AccessDenied && Read(KeyPath, "v", value).Ok() &&
           value == 1;
  }));
}

TEST_F(RegistryStore, ALockedStoreIsWaitedForThenGivenUp) {
  ASSERT_TRUE(Write(KeyPath, "v", Dword(1)).Ok());
  // A plain SQLite connection plays the other program, so the test decides exactly when the lock
  // is taken and released.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(store_.c_str(), &other), SQLITE_OK);

  // A writer in the middle of its transaction: readers see the old value.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE registry_values SET data = x'02000000'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  uint32_t value = 0;
  // The pending update would make the value 2, stored as 02 00 00 00. Reading 1 shows that
  // uncommitted data stays out of sight and that a writer at this stage does not block readers.
  ASSERT_TRUE(Read(KeyPath, "v", value).Ok());
  EXPECT_EQ(value, 1u);
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);

  // A lock held past the busy timeout: the read fails, the write fails.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // PollWhileBusy runs out of tries, and the busy code becomes Failed, not AccessDenied. This line
  // and the next each wait for the timeout, which makes the test slow by design.
  EXPECT_EQ(Read(KeyPath, "v", value).code, RegistryCode::Failed);
  EXPECT_EQ(Write(KeyPath, "v", Dword(3)).code, RegistryCode::Failed);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // With the lock gone the store works again, and the value is still 1: the write of 3 that gave
  // up left nothing behind.
  ASSERT_TRUE(Read(KeyPath, "v", value).Ok());
  EXPECT_EQ(value, 1u);
}

TEST_F(RegistryStore, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int WritesPerProcess = 60;
  // Written before the fork so that the reader finds the value from its first try; 0 also passes
  // the range checks below.
  ASSERT_TRUE(Write(KeyPath, "shared", Dword(0)).Ok());
  std::vector<pid_t> writers;
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child counts failures and does not use assertions, whose results would stay in its own
    // copy of the test. It must end in _exit, or it would go on to run the rest of the test as a
    // second parent.
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < WritesPerProcess; ++i) {
        const std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
        failures += !Write(KeyPath, name, Dword(static_cast<uint32_t>(i))).Ok();
        // Packs the writer into the upper half and the round into the lower: writer 1 in round 5
        // stores 0x00010005, or 65541. The reader can then check both halves of what it gets.
        failures += !Write(KeyPath, "shared", Dword(static_cast<uint32_t>(writer << 16 | i))).Ok();
      }
      _exit(failures == 0 ? 0 : 1);
    }
    writers.push_back(pid);
  }
  // Meanwhile a reader sees whole values only.
  int reads = 0;
  for (; reads < 200; ++reads) {
    uint32_t value = 0;
    const RegistryStatus status = Read(KeyPath, "shared", value);
    ASSERT_TRUE(status.Ok()) << status.text;
    // Both writers stay within these bounds, rounds 0 to 59 and writers 0 to 1, so a value outside
    // them was written by neither.
    ASSERT_LT(value & 0xFFFF, static_cast<uint32_t>(WritesPerProcess));
    ASSERT_LE(value >> 16, 1u);
  }
  // Both children must have ended before the values are counted below, or a write still to come
  // would look like a lost one.
  for (const pid_t pid : writers) {
    int exitStatus = 0;
    ASSERT_EQ(waitpid(pid, &exitStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
  }
  // Each write had a name of its own, so a transaction that overwrote the other process's work
  // would show as a missing name among the 120.
  for (int writer = 0; writer < 2; ++writer) {
    for (int i = 0; i < WritesPerProcess; ++i) {
      const std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
      uint32_t value = 0;
      ASSERT_TRUE(Read(KeyPath, name, value).Ok()) << name;
      EXPECT_EQ(value, static_cast<uint32_t>(i));
    }
  }
}

// The version of value name of the key at path, or a failure.
RegistryStatus Version(std::string_view path, std::string_view name, uint64_t& version) {
  RegistryVersion read;
  const RegistryStatus status = MachineRegistry().ReadVersion(path, name, read);
  version = read.mark;
  return status;
}

// The store counts its writes; a value's version is the count at its last
// write, so that each write of it is told from every other.
TEST_F(RegistryStore, CountsEveryWriteOfAValueAndNoOtherWrite) {
  // Has a value named "flag" as well, to show that versions belong to the key and name together
  // and not to the name alone.
  const std::string other = std::string(KeyPath) + "\\Other";
  const struct {
    const char* write;
    std::string path;
    const char* name;
    uint64_t flag;  // the version of "flag" after the write
  } writes[] = {
      {"the first write", KeyPath, "flag", 1},
      {"the same data again", KeyPath, "FLAG", 2},
      {"another value of the key", KeyPath, "setting", 2},
      {"a value of another key", other, "flag", 2},
      {"the flag again", KeyPath, "flag", 5},
  };
  // The five writes take counts 1 to 5. "flag" of KeyPath is hit by the first, the second (names
  // ignore case) and the fifth, so its version runs 1, 2, 2, 2, 5. The data is the same each time,
  // so only the write itself can move the version.
  for (const auto& w : writes) {
    SCOPED_TRACE(w.write);
    ASSERT_TRUE(Write(w.path, w.name, Dword(1)).Ok());
    uint64_t version = 0;
    ASSERT_TRUE(Version(KeyPath, "flag", version).Ok());
    EXPECT_EQ(version, w.flag);
  }
  uint64_t version = 0;
  // The other key's "flag" was the fourth write and keeps that count, although a fifth followed.
  ASSERT_TRUE(Version(other, "flag", version).Ok());
  EXPECT_EQ(version, 4u);
  // A key made without a value counts nothing.
  RegistryKey key;
  ASSERT_TRUE(CreateRegistryKey(Root, std::string(KeyPath) + "\\Empty", key).Ok());
  ASSERT_TRUE(Write(KeyPath, "setting", Dword(2)).Ok());
  ASSERT_TRUE(Version(KeyPath, "setting", version).Ok());
  // Five writes came before, so this one is the sixth; had creating the empty key counted, it
  // would be 7.
  EXPECT_EQ(version, 6u);
  EXPECT_EQ(Version(KeyPath, "absent", version).code, RegistryCode::NotFound);
}

// A store of the format before versions: read as it is (every value at
// version 0), brought up to date by the first write.
TEST_F(RegistryStore, AStoreWithoutVersionsReadsAsVersion0UntilItIsWritten) {
  // Built by hand with plain SQL, since the library itself now creates the newer format. The
  // tables are those of the first schema step, without the version column and the count.
  sqlite3* old = nullptr;
  ASSERT_EQ(sqlite3_open(store_.c_str(), &old), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(old,
                         "CREATE TABLE keys (path TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,"
                         " parent TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL);"
                         "CREATE INDEX keys_by_parent ON keys (parent);"
                         "CREATE TABLE registry_values (key TEXT NOT NULL COLLATE NOCASE,"
                         " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL,"
                         " data BLOB NOT NULL, PRIMARY KEY (key, name));"
                         "INSERT INTO keys VALUES ('K', '', 'K');"
                         "INSERT INTO registry_values VALUES ('K', 'flag', 4, x'01000000');"
                         "PRAGMA user_version = 1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(old);
  const std::string before = ReadBytes(store_);

  // Starts at a value no write here can give, so that the 0 below must come from the store.
  uint64_t version = 99;
  ASSERT_TRUE(Version("K", "flag", version).Ok());
  EXPECT_EQ(version, 0u);
  EXPECT_EQ(Version("K", "absent", version).code, RegistryCode::NotFound);
  EXPECT_EQ(ReadBytes(store_), before);  // a reader writes nothing

  // The store is at format 1, so this write takes just the second schema step. That gives the old
  // row version 0 and starts the count at 0; the write itself then becomes number 1.
  ASSERT_TRUE(Write("K", "other", Dword(2)).Ok());
  uint32_t value = 0;
  ASSERT_TRUE(Read("K", "flag", value).Ok());
  EXPECT_EQ(value, 1u);
  // Bringing the store up to date is not a write of "flag", so its version stays 0 until it is
  // written below as number 2.
  ASSERT_TRUE(Version("K", "flag", version).Ok());
  EXPECT_EQ(version, 0u);
  ASSERT_TRUE(Version("K", "other", version).Ok());
  EXPECT_EQ(version, 1u);
  ASSERT_TRUE(Write("K", "flag", Dword(1)).Ok());
  ASSERT_TRUE(Version("K", "flag", version).Ok());
  EXPECT_EQ(version, 2u);
}

// The milter's user reads the store and may write nothing there.
TEST_F(RegistryStore, AReadOnlyStoreTellsItsVersions) {
  EXPECT_TRUE(RunUnprivileged(folder_, [] {
    const std::string store = RegistryLocation();
    const std::string folder = fs::path(store).parent_path().string();
    // Two writes of the same data, so the expected version is 2 and cannot be mistaken for a
    // default of 0 or for a first write.
    if (!Write(KeyPath, "flag", Dword(1)).Ok() || !Write(KeyPath, "flag", Dword(1)).Ok()) {
      return false;
    }
    chmod(store.c_str(), 0444);
    // With the folder closed as well, a reader that needed to create any file beside the store
    // would fail here.
    chmod(folder.c_str(), 0555);
    uint64_t version = 0;
    // The results are collected and returned only after the folder's mode is restored, so a failed
    // step cannot leave the folder closed.
    const bool read = Version(KeyPath, "flag", version).Ok() && version == 2;
    const bool refused = Write(KeyPath, "flag", Dword(1)).code == RegistryCode::AccessDenied;
    const bool kept = Version(KeyPath, "flag", version).Ok() && version == 2;
    chmod(folder.c_str(), 0755);
    return read && refused && kept;
  }));
}

TEST_F(RegistryStore, FoldsOnlyTheAsciiLetters) {
  // The bytes C9 and E9 are the two cases of one accented letter in Latin-1. The first and third
  // writes differ only in ASCII letters and reach the same value, which ends as 3; the second
  // differs in those bytes and keeps its own value, 2.
  ASSERT_TRUE(Write("K\xC9Y", "\xC9t\xC9", Dword(1)).Ok());
  ASSERT_TRUE(Write("K\xC9Y", "\xE9t\xE9", Dword(2)).Ok());
  ASSERT_TRUE(Write("k\xC9y", "\xC9T\xC9", Dword(3)).Ok());
  uint32_t value = 0;
  ASSERT_TRUE(Read("K\xC9Y", "\xC9t\xC9", value).Ok());
  EXPECT_EQ(value, 3u);
  ASSERT_TRUE(Read("K\xC9Y", "\xE9t\xE9", value).Ok());
  EXPECT_EQ(value, 2u);
  RegistryKey key;
  EXPECT_EQ(OpenRegistryKey(Root, "K\xE9Y", key).code, RegistryCode::NotFound);
}

TEST_F(RegistryStore, NamesAreDataNeverSql) {
  // Quotes would end a string pasted into SQL, while "%" and "_" are wildcards of LIKE. Each
  // serves as both key and value name.
  const std::string hostile[] = {"x'); DROP TABLE keys; --", "\" OR 1=1 --", "%", "_", "a'b"};
  for (const std::string& name : hostile) {
    ASSERT_TRUE(Write(std::string(KeyPath) + "\\" + name, name, Dword(5)).Ok()) << name;
  }
  for (const std::string& name : hostile) {
    uint32_t value = 0;
    ASSERT_TRUE(Read(std::string(KeyPath) + "\\" + name, name, value).Ok()) << name;
    EXPECT_EQ(value, 5u);
  }
  // Matched as a pattern, "%" would take every sibling key with it. The key named "_" must
  // survive.
  ASSERT_TRUE(DeleteRegistryTree(Root, std::string(KeyPath) + "\\%").Ok());
  uint32_t value = 0;
  EXPECT_TRUE(Read(std::string(KeyPath) + "\\_", "_", value).Ok());
}

TEST_F(RegistryStore, RefusesMalformedKeyPaths) {
  // One character over the limit; substr(1) below cuts it to exactly the limit, which must be
  // accepted.
  const std::string longName(RegistryKeyNameLimit + 1, 'k');
  // One "k" and then one more for each level the limit allows, so the path is a single level too
  // deep.
  const std::string deep = [] {
    std::string path = "k";
    for (size_t i = 0; i < RegistryKeyDepthLimit; ++i) path += "\\k";
    return path;
  }();
  // In order: a leading separator, an empty name in the middle, two separators at the end, a name
  // too long and a path too deep.
  const std::string bad[] = {"\\SOFTWARE", "SOFTWARE\\\\Quillmere", "SOFTWARE\\\\",
                             "SOFTWARE\\" + longName, deep};
  for (const std::string& path : bad) {
    RegistryKey key;
    EXPECT_EQ(CreateRegistryKey(Root, path, key).code, RegistryCode::BadName) << path;
    EXPECT_EQ(OpenRegistryKey(Root, path, key).code, RegistryCode::BadName) << path;
  }
  // Paths are checked before the store is opened for writing, so even the refused creations made
  // no file.
  EXPECT_FALSE(fs::exists(store_));
  RegistryKey key;
  // A single separator at the end is allowed and ignored: the key created with it is opened
  // without it on the next line.
  EXPECT_TRUE(CreateRegistryKey(Root, "SOFTWARE\\" + longName.substr(1) + "\\", key).Ok());
  EXPECT_TRUE(OpenRegistryKey(Root, "SOFTWARE\\" + longName.substr(1), key).Ok());
}

}  // namespace
}  // namespace brenwick
