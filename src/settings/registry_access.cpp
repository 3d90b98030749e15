/*
 * Converts between raw registry bytes and the text or 32-bit numbers callers want, reducing failed
 * reads to 0 or an empty optional. String reads redirect the key path and go through a private
 * working buffer before the caller's is filled. Number reads and writes use the path as given and
 * fix the byte order themselves, so a number written here reads back unchanged.
 */
#include "settings/registry_access.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "text/text_helpers.h"

namespace brenwick {
namespace {

constexpr char NativeBranch[] = "Software\\Quillmere";
constexpr char Wow64Branch[] = "Software\\Wow6432Node\\Quillmere";
constexpr size_t DwordSize = 4;

// keyPath with its first NativeBranch (case folded) replaced by Wow64Branch.
std::string RedirectToWow64(const char* keyPath) {
  std::string path(keyPath);
  const char* found = FindNoCase(keyPath, NativeBranch, -1, -1);
  if (found != nullptr) {
    // The match points into keyPath, not the copy, so the offset is taken from keyPath. The - 1
    // leaves out the array's NUL, which is not part of the match.
    path.replace(static_cast<size_t>(found - keyPath), sizeof NativeBranch - 1, Wow64Branch);
  }
  return path;
}

}  // namespace

int ReadRegistryString(const Registry& registry, const char* keyPath, const char* valueName,
                       char* buffer, size_t bufferSize) {
  if (bufferSize == 0 || buffer == nullptr) return 0;
  const std::string path = RedirectToWow64(keyPath != nullptr ? keyPath : "");
  // One byte more than the data may take, for the terminator.
  std::unique_ptr<char[]> working(bufferSize < SIZE_MAX ? new (std::nothrow) char[bufferSize + 1]
                                                        : nullptr);
  // Returns before the buffer is cleared, which is why it stays untouched here. A bufferSize of
  // SIZE_MAX also ends here, as adding one would wrap to 0.
  if (working == nullptr) return 0;

  buffer[0] = '\0';
  RegistryValueInfo info;
  // The span leaves out the extra byte, so the data cannot overwrite the terminator's place.
  const RegistryStatus status =
      registry.Read(path, valueName != nullptr ? valueName : "",
                    std::as_writable_bytes(std::span(working.get(), bufferSize)), info);
  if (!status.Ok() || info.size == 0) return 0;
  // The new array is uninitialized, so strlen needs this NUL when the data has none. The index is
  // in range as long as a successful read reports at most bufferSize bytes.
  working[info.size] = '\0';
  // Data of exactly bufferSize bytes without a NUL would need one byte more
  // than the caller's buffer holds: absent, like any data that does not fit.
  const size_t textLength = std::strlen(working.get());
  // With a 4-byte buffer, "abcd" without a NUL has length 4 and is refused; "abc" has length 3 and
  // is copied with its NUL.
  if (textLength >= bufferSize) return 0;
  std::memcpy(buffer, working.get(), textLength + 1);
  return 1;
}

std::optional<int32_t> ReadRegistryDword(const Registry& registry, const char* keyPath,
                                         const char* valueName) {
  if (keyPath == nullptr || *keyPath == '\0') return std::nullopt;
  // Zeroed so that shorter data leaves the high bytes 0: a single byte 05 reads as 5.
  std::byte bytes[DwordSize] = {};
  RegistryValueInfo info;
  if (!registry.Read(keyPath, valueName != nullptr ? valueName : "", bytes, info).Ok()) {
    return std::nullopt;
  }
  // Each byte is widened to unsigned before its shift, so a high byte of 0x80 or more never shifts
  // into a sign bit. FE FF FF FF gives -2.
  const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                         static_cast<uint32_t>(bytes[2]) << 16 |
                         static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}

RegistryStatus TryWriteRegistryDword(Registry& registry, const char* keyPath, const char* valueName,
                                     int32_t value) {
  // Shifting the unsigned form gives the same bytes for negative numbers everywhere: -2 becomes FE
  // FF FF FF.
  const uint32_t bits = static_cast<uint32_t>(value);
  const std::byte bytes[DwordSize] = {std::byte(bits & 0xFF), std::byte((bits >> 8) & 0xFF),
                                      std::byte((bits >> 16) & 0xFF), std::byte(bits >> 24)};
  return registry.Write(keyPath != nullptr ? keyPath : "", valueName != nullptr ? valueName : "",
                        RegistryType::Dword, bytes);
}

int WriteRegistryDword(Registry& registry, const char* keyPath, const char* valueName,
                       int32_t value) {
  // The status is reduced to 1 or 0 here; callers needing the reason use TryWriteRegistryDword.
  return TryWriteRegistryDword(registry, keyPath, valueName, value).Ok() ? 1 : 0;
}

}  // namespace brenwick
