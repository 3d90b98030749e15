// What tells a file from the one that stood at its path before: its device
// and inode, its size and its modification time. A rename keeps all four; a
// file written anew and renamed over the path has another inode; one
// rewritten in place another size or time. POSIX only: the mail filters and
// the learner are built off Windows alone.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/system_error.h"

namespace brenwick {

struct FileIdentity {
  int64_t device = 0;
  int64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what stands at path, a symbolic link followed to its
// target. Nothing when it cannot be told; error then says why (ENOENT for a
// path where nothing stands, a dangling link included; ENOTDIR when a folder
// of the path is a file).
std::optional<FileIdentity> IdentityOfFile(const char* path, SystemError& error);
// The same, for a caller that needs no reason.
std::optional<FileIdentity> IdentityOfFile(const char* path);

}  // namespace brenwick
