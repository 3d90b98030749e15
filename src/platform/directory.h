// Enumerating the entries of a folder, in the way the training and verify
// walks expect on every platform: "." first and ".." second, then every other
// entry in NTFS order for ASCII names (bytes compared with a-z folded to A-Z,
// ties broken by the raw bytes), each with its name and Windows attribute word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace brenwick {

// The attribute bit of a folder; an entry whose attribute word is exactly this
// is a plain folder.
inline constexpr uint32_t DirectoryAttribute = 0x10;
// The attribute word of an ordinary file off Windows.
inline constexpr uint32_t ArchiveAttribute = 0x20;
// The attribute bit of a device. Off Windows every entry that is neither a
// file nor a folder once links are followed (a named pipe, a socket, a
// device) has this attribute word.
inline constexpr uint32_t DeviceAttribute = 0x40;

struct DirectoryEntry {
  std::string name;
  uint32_t attributes = 0;
};

// An open enumeration; closing is destruction.
class DirectoryEnumeration {
 public:
  virtual ~DirectoryEnumeration() = default;
  // Yields the next entry; false when there are no more.
  virtual bool Next(DirectoryEntry& entry) = 0;
};

// Opens the enumeration of folder and yields its first entry into first.
// Null when the folder cannot be enumerated.
std::unique_ptr<DirectoryEnumeration> OpenDirectory(const char* folder, DirectoryEntry& first);

// Writes folder, the platform's separator and name into out (outSize bytes
// with the terminator). False, with out empty, when the path does not fit.
bool JoinPath(char* out, size_t outSize, const char* folder, const char* name);

}  // namespace brenwick
