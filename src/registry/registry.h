// The machine-wide registry: keys named by backslash-separated paths under one
// root, each holding named values of a type and raw data bytes.
//
// On Windows this is the system registry under HKEY_LOCAL_MACHINE; every
// operation is one call of the ANSI API (RegOpenKeyExA with KEY_QUERY_VALUE,
// RegCreateKeyExA with KEY_ALL_ACCESS, RegQueryValueExA, RegSetValueExA,
// RegCloseKey; for administration RegEnumValueA, RegEnumKeyExA,
// RegDeleteKeyValueA, RegDeleteTreeA), but for a value's version, which is
// RegQueryValueExA then RegQueryInfoKeyA. Elsewhere it is our own store, a
// SQLite database named by the environment variable BRENWICK_REGISTRY (default
// /var/lib/quillmere/registry.db), kept as Windows keeps its registry: key
// paths and value names compared with the ASCII letters folded, a value keeping
// its type and its bytes (a Dword as four little-endian bytes, a String as its
// text and NUL), a key's name keeping the case it was created with.
//
// Store rules off Windows: reads open the database read-only and never create
// it; a missing store reads as an empty registry, and a locked, corrupt or
// unreadable one makes the open fail (callers that read settings treat every
// failure as "no such key"). Every write is one transaction that waits for
// other writers (a busy timeout), so processes may write at once and a reader
// sees either the old value or the new one. A write creates the database, and
// its folder, when missing. The store counts its writes, and each value keeps
// the count of its last write as its version (RegistryVersion).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenwick {

// The root a key path starts from. The system uses only the machine's root.
enum class RegistryRoot { LocalMachine };

// Value types, numbered as Windows numbers them (the number is what is stored).
enum class RegistryType : uint32_t {
  None = 0,
  String = 1,
  ExpandString = 2,
  Binary = 3,
  Dword = 4,
  DwordBigEndian = 5,
  Link = 6,
  MultiString = 7,
  Qword = 11,
};

// Limits of names, as Windows sets them.
inline constexpr size_t RegistryKeyNameLimit = 255;  // one key name (path segment)
inline constexpr size_t RegistryValueNameLimit = 16383;
inline constexpr size_t RegistryKeyDepthLimit = 512;  // segments in a key path

// What became of an operation. Platform errors are mapped at the edge:
// ERROR_FILE_NOT_FOUND / ENOENT and a missing key or value are NotFound,
// ERROR_ACCESS_DENIED / EACCES and a read-only store are AccessDenied,
// ERROR_MORE_DATA is MoreData, a malformed key or value name is BadName, and
// anything else (a corrupt or locked store, a full disk) is Failed.
enum class RegistryCode { Ok, NotFound, AccessDenied, MoreData, BadName, Failed };

struct RegistryStatus {
  RegistryCode code = RegistryCode::Ok;
  // The system's own description, on one line without a line end, naming the
  // store where there is one; empty when code is Ok.
  std::string text;

  bool Ok() const { return code == RegistryCode::Ok; }
};

// An open key. Closed (RegCloseKey) when destroyed; movable, not copyable.
// A key opened with OpenRegistryKey may only be read.
class RegistryKey {
 public:
  // The platform's state for one open key; defined, and deleted, by each
  // implementation.
  struct Handle;
  struct HandleDeleter {
    HandleDeleter() = default;
    // So that an implementation hands over the std::unique_ptr it made.
    HandleDeleter(std::default_delete<Handle>) {}  // NOLINT(google-explicit-constructor)
    void operator()(Handle* handle) const;
  };

  RegistryKey();
  explicit RegistryKey(std::unique_ptr<Handle, HandleDeleter> handle);
  ~RegistryKey();
  RegistryKey(RegistryKey&& other) noexcept;
  RegistryKey& operator=(RegistryKey&& other) noexcept;

  bool IsOpen() const { return handle_ != nullptr; }
  Handle* GetHandle() const { return handle_.get(); }

 private:
  std::unique_ptr<Handle, HandleDeleter> handle_;
};

// Type and size of a value's data.
struct RegistryValueInfo {
  RegistryType type = RegistryType::None;
  size_t size = 0;
};

// A mark of a value's last write, so that a reader can tell whether the value
// was written since it last looked without writing anything itself: compare
// two versions for equality; their contents mean nothing else.
//
// Off Windows it is the store's count of writes at the value's last write:
// every write of the value gives it a new version (the same data written
// again too), a write of any other value leaves it as it was, and a value
// deleted and set again has a version it never had before. On Windows it is
// the last-write time of the value's key (RegQueryInfoKeyA): a write of any
// value of the key moves it too, a write of the data a value holds already
// does not (the system skips it as no change), and two writes within one tick
// of the system's clock may share it. Portable code may thus see a new
// version that no write of the value made, and must take it as a write of the
// same data; only off Windows does every write of the value show.
struct RegistryVersion {
  uint64_t mark = 0;

  friend bool operator==(const RegistryVersion&, const RegistryVersion&) = default;
};

// Opens the existing key at path (relative to root; empty: the root itself)
// for querying values. On success key is open; otherwise it is left closed.
RegistryStatus OpenRegistryKey(RegistryRoot root, std::string_view path, RegistryKey& key);

// Creates the key at path, with every missing key above it, or opens it if it
// exists, for full access. On success key is open; otherwise it is left closed.
RegistryStatus CreateRegistryKey(RegistryRoot root, std::string_view path, RegistryKey& key);

// Reads value name (empty: the key's default value) of key into buffer.
// Ok: info holds the type and the data's size, and the first info.size bytes of
// buffer hold the data. MoreData: the data is longer than buffer; info.size is
// the size needed and buffer's contents are unspecified. An empty buffer asks
// only for the type and size and never gives MoreData.
RegistryStatus QueryRegistryValue(const RegistryKey& key, std::string_view name,
                                  std::span<std::byte> buffer, RegistryValueInfo& info);

// The version of value name (empty: the key's default value) of key; NotFound
// when the value is missing. Reads only: a key opened with OpenRegistryKey
// will do, and nothing is written.
RegistryStatus QueryRegistryVersion(const RegistryKey& key, std::string_view name,
                                    RegistryVersion& version);

// Sets value name of key (opened with CreateRegistryKey) to type and data,
// replacing any value of that name.
RegistryStatus SetRegistryValue(const RegistryKey& key, std::string_view name, RegistryType type,
                                std::span<const std::byte> data);

// Administration (the registry tool and test fixtures use these).

struct RegistryValue {
  std::string name;
  RegistryType type = RegistryType::None;
  std::vector<std::byte> data;
};

// Every value of key, in the order the values were first set.
RegistryStatus ListRegistryValues(const RegistryKey& key, std::vector<RegistryValue>& values);

// The names of key's direct subkeys, ordered with the ASCII letters folded.
RegistryStatus ListRegistrySubkeys(const RegistryKey& key, std::vector<std::string>& names);

// Deletes value name of the key at path.
RegistryStatus DeleteRegistryValue(RegistryRoot root, std::string_view path, std::string_view name);

// Deletes the key at path (not the root) with all its values and subkeys.
RegistryStatus DeleteRegistryTree(RegistryRoot root, std::string_view path);

// Where the registry is kept, for messages: the store's file off Windows,
// "HKEY_LOCAL_MACHINE" on Windows.
std::string RegistryLocation();

// The command administrators set a value with: "reg" on Windows,
// "brenwick-reg" (the tool for our own store) elsewhere.
const char* RegistryToolCommand();

// The registry as the program reads its settings from it and leaves requests
// in it: the machine's (MachineRegistry), or one in memory in tests. Only the
// machine's root exists.
class Registry {
 public:
  virtual ~Registry() = default;

  // Reads value name of the existing key at path, with QueryRegistryValue's
  // contract; NotFound when the key or the value is missing.
  virtual RegistryStatus Read(std::string_view path, std::string_view name,
                              std::span<std::byte> buffer, RegistryValueInfo& info) const = 0;

  // The version of value name of the existing key at path, with
  // QueryRegistryVersion's contract; NotFound when the key or the value is
  // missing.
  virtual RegistryStatus ReadVersion(std::string_view path, std::string_view name,
                                     RegistryVersion& version) const = 0;

  // Sets value name of the key at path, creating the key (and every key above
  // it) when missing, to type and data.
  virtual RegistryStatus Write(std::string_view path, std::string_view name, RegistryType type,
                               std::span<const std::byte> data) = 0;
};

// The machine's registry: every call opens the key, does its one operation
// and closes it again.
class MachineRegistry final : public Registry {
 public:
  RegistryStatus Read(std::string_view path, std::string_view name, std::span<std::byte> buffer,
                      RegistryValueInfo& info) const override;
  RegistryStatus ReadVersion(std::string_view path, std::string_view name,
                             RegistryVersion& version) const override;
  RegistryStatus Write(std::string_view path, std::string_view name, RegistryType type,
                       std::span<const std::byte> data) override;
};

}  // namespace brenwick
