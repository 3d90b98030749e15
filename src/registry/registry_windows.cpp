// The registry on Windows: the system registry under HKEY_LOCAL_MACHINE,
// through the ANSI API, one call per operation. The 64-bit view is used as it
// is; paths that name the Wow6432Node branch reach it by name.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/error_text.h"
#include "registry/registry.h"

namespace brenwick {

// Owns one open HKEY and closes it when destroyed. Copying is deleted because two owners would
// each call RegCloseKey on the same key.
struct RegistryKey::Handle {
  explicit Handle(HKEY opened) : key(opened) {}
  ~Handle() { RegCloseKey(key); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HKEY key;
};

// Defined where Handle is a complete type, so that delete runs ~Handle and closes the key.
void RegistryKey::HandleDeleter::operator()(Handle* handle) const { delete handle; }

namespace {

constexpr const char* RootName = "HKEY_LOCAL_MACHINE";

// What a key path or value name reads as in a message.
std::string KeyText(const std::string& path) {
  return path.empty() ? std::string(RootName) : std::string(RootName) + "\\" + path;
}

std::string ValueText(const std::string& name) { return "value \"" + name + "\""; }

// The platform's error at the edge: its code class and its own text.
RegistryStatus StatusOf(LONG error, const std::string& subject) {
  // Success becomes the default status, which is Ok, so callers can pass the API's result straight
  // through.
  if (error == ERROR_SUCCESS) return {};
  RegistryCode code;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      code = RegistryCode::NotFound;
      break;
    case ERROR_ACCESS_DENIED:
      code = RegistryCode::AccessDenied;
      break;
    case ERROR_MORE_DATA:
      code = RegistryCode::MoreData;
      break;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      code = RegistryCode::BadName;
      break;
    default:
      code = RegistryCode::Failed;
  }
  std::string text = SystemErrorText(static_cast<int32_t>(error))
                         .value_or("system error " + std::to_string(error));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return {code, subject + ": " + text};
}

// The API takes NUL-terminated names: one with a NUL inside would name
// something else.
bool ToName(std::string_view name, std::string& out) {
  if (name.find('\0') != std::string_view::npos) return false;
  // The copy also supplies the closing NUL that c_str() needs; a string_view need not have one.
  out.assign(name);
  return true;
}

RegistryStatus BadName(const char* what) {
  return {RegistryCode::BadName, std::string("a ") + what + " holds a NUL character"};
}

// The handle is dereferenced here, so callers test IsOpen() first and return NotOpen() otherwise.
HKEY KeyOf(const RegistryKey& key) { return key.GetHandle()->key; }

RegistryStatus NotOpen() { return {RegistryCode::Failed, "the registry key is not open"}; }

// The ANSI calls convert these types from UTF-16. Data of other types is handed over byte for
// byte, so its reported size is already exact.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The exact size of a text value in the ANSI code page. The system keeps
// texts in UTF-16 and may give their UTF-16 size when asked for the size
// alone or when the buffer is short; reading the text settles it.
LONG TextSize(HKEY key, const char* name, DWORD& size) {
  // Each try reads into a buffer of the last known size plus 2 bytes and keeps the count that the
  // read reports. The limit of four stops a value that keeps growing from holding the caller here.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<BYTE> data(static_cast<size_t>(size) + 2);
    DWORD got = static_cast<DWORD>(data.size());
    const LONG error = RegQueryValueExA(key, name, nullptr, nullptr, data.data(), &got);
    if (error != ERROR_MORE_DATA) {
      if (error == ERROR_SUCCESS) size = got;
      return error;
    }
    size = got;  // the value grew meanwhile
  }
  return ERROR_MORE_DATA;
}

// Folds a-z to A-Z, then raw bytes: the order of the subkey list.
bool FoldedOrder(const std::string& a, const std::string& b) {
  // Folding to upper case puts '_' (95) after the letters: "ab" comes before "a_", since 66 < 95.
  // The unsigned char keeps bytes from 0x80 up positive, so they sort after the letters too.
  auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const int left = fold(static_cast<unsigned char>(a[i]));
    const int right = fold(static_cast<unsigned char>(b[i]));
    if (left != right) return left < right;
  }
  // After a common prefix the shorter name goes first. Names that differ only in case fall to the
  // raw bytes, "A" before "a", so two different names never compare as equal.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

RegistryStatus OpenRegistryKey(RegistryRoot, std::string_view path, RegistryKey& key) {
  // Cleared first, so that a failure leaves the caller with a closed key and not the one it held
  // before.
  key = RegistryKey();
  std::string keyPath;
  if (!ToName(path, keyPath)) return BadName("key path");
  HKEY opened = nullptr;
  // Read rights only: values and the names of subkeys.
  const LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0,
                                   KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &opened);
  if (error != ERROR_SUCCESS) return StatusOf(error, KeyText(keyPath));
  key = RegistryKey(std::make_unique<RegistryKey::Handle>(opened));
  return {};
}

// Opens the key if it exists, and otherwise creates it with any missing keys above it. Full access
// is asked for either way, so an account without it gets AccessDenied even for an existing key.
RegistryStatus CreateRegistryKey(RegistryRoot, std::string_view path, RegistryKey& key) {
  key = RegistryKey();
  std::string keyPath;
  if (!ToName(path, keyPath)) return BadName("key path");
  HKEY created = nullptr;
  const LONG error =
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &created, nullptr);
  if (error != ERROR_SUCCESS) return StatusOf(error, KeyText(keyPath));
  key = RegistryKey(std::make_unique<RegistryKey::Handle>(created));
  return {};
}

RegistryStatus QueryRegistryValue(const RegistryKey& key, std::string_view name,
                                  std::span<std::byte> buffer, RegistryValueInfo& info) {
  if (!key.IsOpen()) return NotOpen();
  std::string valueName;
  if (!ToName(name, valueName)) return BadName("value name");
  // The API counts in 32 bits: without the cap, a buffer of 4294967297 bytes would be announced as
  // 1 byte.
  const DWORD capacity =
      static_cast<DWORD>(std::min<size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
  DWORD type = REG_NONE;
  DWORD size = capacity;
  // A null pointer makes the API report type and size alone, so an empty buffer is a size query
  // that ends in Ok, not MoreData.
  BYTE* data = buffer.empty() ? nullptr : reinterpret_cast<BYTE*>(buffer.data());
  LONG error = RegQueryValueExA(KeyOf(key), valueName.c_str(), nullptr, &type, data, &size);
  if ((error == ERROR_SUCCESS && data == nullptr) || error == ERROR_MORE_DATA) {
    // For "0.01" with its NUL, 5 bytes in ANSI and 10 in UTF-16, a buffer of 8 may be refused with
    // size 10. TextSize then sets size to 5, and as 5 <= 8 the second read can fill the buffer and
    // clear the error. With a buffer of 4, error stays ERROR_MORE_DATA.
    if (IsText(type)) {
      const LONG sized = TextSize(KeyOf(key), valueName.c_str(), size);
      if (sized != ERROR_SUCCESS) return StatusOf(sized, ValueText(valueName));
      if (data != nullptr && size <= capacity) {
        // It fitted after all (the first answer was the UTF-16 size).
        error = RegQueryValueExA(KeyOf(key), valueName.c_str(), nullptr, &type, data, &size);
      }
    }
  }
  if (error != ERROR_SUCCESS && error != ERROR_MORE_DATA) {
    return StatusOf(error, ValueText(valueName));
  }
  // Set before the MoreData return below, so that a caller whose buffer was short learns how much
  // to allocate.
  info.type = static_cast<RegistryType>(type);
  info.size = size;
  if (error == ERROR_MORE_DATA) {
    return {RegistryCode::MoreData, ValueText(valueName) + " holds " + std::to_string(size) +
                                        " bytes, more than " + std::to_string(buffer.size())};
  }
  return {};
}

// Windows keeps a last write time per key, not per value, so a write to one value shows in the
// versions of its neighbours too. A new version means that the key was written, not necessarily
// this value.
RegistryStatus QueryRegistryVersion(const RegistryKey& key, std::string_view name,
                                    RegistryVersion& version) {
  if (!key.IsOpen()) return NotOpen();
  std::string valueName;
  if (!ToName(name, valueName)) return BadName("value name");
  // The key's time alone would give a missing value a version.
  LONG error = RegQueryValueExA(KeyOf(key), valueName.c_str(), nullptr, nullptr, nullptr, nullptr);
  if (error != ERROR_SUCCESS) return StatusOf(error, ValueText(valueName));
  FILETIME written{};
  error = RegQueryInfoKeyA(KeyOf(key), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, &written);
  if (error != ERROR_SUCCESS) return StatusOf(error, "the key's last write");
  // The cast comes before the shift because shifting a 32-bit DWORD by 32 is undefined. High part
  // 2 and low part 5 give 2 * 4294967296 + 5 = 8589934597.
  version.mark = static_cast<uint64_t>(written.dwHighDateTime) << 32 | written.dwLowDateTime;
  return {};
}

RegistryStatus SetRegistryValue(const RegistryKey& key, std::string_view name, RegistryType type,
                                std::span<const std::byte> data) {
  if (!key.IsOpen()) return NotOpen();
  std::string valueName;
  if (!ToName(name, valueName)) return BadName("value name");
  // The size is cast to a DWORD below, where 4294967297 bytes would turn into 1.
  if (data.size() > std::numeric_limits<DWORD>::max()) {
    return {RegistryCode::Failed, ValueText(valueName) + ": the data is too large"};
  }
  // The bytes are stored as given. For text types the size has to count the closing NUL, 5 for
  // "0.01"; none is added here.
  const LONG error =
      RegSetValueExA(KeyOf(key), valueName.c_str(), 0, static_cast<DWORD>(type),
                     reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  return StatusOf(error, ValueText(valueName));
}

// Values come in the system's order, unsorted. A failure part of the way leaves the entries read
// so far in values, so only Ok means a full list.
RegistryStatus ListRegistryValues(const RegistryKey& key, std::vector<RegistryValue>& values) {
  values.clear();
  if (!key.IsOpen()) return NotOpen();
  DWORD nameLimit = 0;
  DWORD dataLimit = 0;
  LONG error = RegQueryInfoKeyA(KeyOf(key), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, &nameLimit, &dataLimit, nullptr, nullptr);
  if (error != ERROR_SUCCESS) return StatusOf(error, "the key's values");
  // nameLimit leaves out the closing NUL, which needs room as well.
  std::vector<char> name(static_cast<size_t>(nameLimit) + 1);
  std::vector<BYTE> data(static_cast<size_t>(dataLimit) + 1);
  for (DWORD index = 0;; ++index) {
    DWORD nameSize = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    error = RegEnumValueA(KeyOf(key), index, name.data(), &nameSize, nullptr, &type, data.data(),
                          &dataSize);
    if (error == ERROR_NO_MORE_ITEMS) return {};
    if (error == ERROR_MORE_DATA) {
      // A value grew or was added since the sizes were asked: ask again.
      name.resize(std::max<size_t>(name.size() * 2, RegistryValueNameLimit + 1));
      // Doubled, or more if the reported size asks for it: a buffer of 5 with 20 needed grows to
      // max(10, 21) = 21.
      data.resize(std::max<size_t>(data.size() * 2, static_cast<size_t>(dataSize) + 1));
      // Makes the loop's ++ land on the same index again. At index 0 the unsigned value wraps to
      // its maximum, and ++ brings it back to 0.
      --index;
      continue;
    }
    if (error != ERROR_SUCCESS) return StatusOf(error, "the key's values");
    const auto* bytes = reinterpret_cast<const std::byte*>(data.data());
    values.push_back({std::string(name.data(), nameSize), static_cast<RegistryType>(type),
                      std::vector<std::byte>(bytes, bytes + dataSize)});
  }
}

RegistryStatus ListRegistrySubkeys(const RegistryKey& key, std::vector<std::string>& names) {
  names.clear();
  if (!key.IsOpen()) return NotOpen();
  char name[RegistryKeyNameLimit + 1];
  for (DWORD index = 0;; ++index) {
    // Reset in each round, because the call replaces the buffer size with the length of the name.
    DWORD size = sizeof name;
    const LONG error =
        RegEnumKeyExA(KeyOf(key), index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (error == ERROR_NO_MORE_ITEMS) break;
    if (error != ERROR_SUCCESS) return StatusOf(error, "the key's subkeys");
    names.emplace_back(name, size);
  }
  // The enumeration promises no order, so sorting is what makes the list predictable.
  std::sort(names.begin(), names.end(), FoldedOrder);
  return {};
}

// Works by path, without an open key. A missing key and a missing value both come back as
// NotFound.
RegistryStatus DeleteRegistryValue(RegistryRoot, std::string_view path, std::string_view name) {
  std::string keyPath;
  std::string valueName;
  if (!ToName(path, keyPath)) return BadName("key path");
  if (!ToName(name, valueName)) return BadName("value name");
  const LONG error = RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, keyPath.c_str(), valueName.c_str());
  return StatusOf(error, KeyText(keyPath) + " " + ValueText(valueName));
}

RegistryStatus DeleteRegistryTree(RegistryRoot, std::string_view path) {
  std::string keyPath;
  if (!ToName(path, keyPath)) return BadName("key path");
  while (!keyPath.empty() && keyPath.back() == '\\') keyPath.pop_back();
  // Checked after trailing backslashes are gone, so that "\" is refused like "". An empty path
  // would aim the delete at HKEY_LOCAL_MACHINE itself.
  if (keyPath.empty()) return {RegistryCode::BadName, "the root key cannot be deleted"};
  const LONG error = RegDeleteTreeA(HKEY_LOCAL_MACHINE, keyPath.c_str());
  return StatusOf(error, KeyText(keyPath));
}

std::string RegistryLocation() { return RootName; }

const char* RegistryToolCommand() { return "reg"; }

}  // namespace brenwick
