/*
 * Chooses the directory entries a walk takes and keeps paths within buffers of PathSize.
 * OpenFolderWalk and ListingFailureReason share one length test, so the reason given agrees with
 * the refusal. An entry whose path does not fit is reported and left out, not cut short.
 */
#include "operations/folder_walk.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "platform/path.h"
#include "platform/path_status.h"

namespace brenwick {
namespace {

// The search pattern appends a separator and "*.*" to the folder.
constexpr size_t PatternSuffixLength = 4;

}  // namespace

bool IsMessageEntry(const DirectoryEntry& entry) {
  // The folder test compares the whole attribute word, while the device test masks one bit and so
  // rejects it in any combination.
  return entry.attributes != DirectoryAttribute && (entry.attributes & DeviceAttribute) == 0 &&
         !entry.name.empty() && entry.name[0] != '.';
}

bool FolderFitsPattern(const char* folder) {
  // The strict comparison leaves room for the terminating NUL: the longest folder that fits has
  // PathSize - 5 characters, PathSize - 1 with the suffix.
  return std::strlen(folder) + PatternSuffixLength < PathSize;
}

std::unique_ptr<DirectoryEnumeration> OpenFolderWalk(FileSystem& files, const char* folder,
                                                     DirectoryEntry& first, OutputSink& out) {
  if (!FolderFitsPattern(folder)) {
    out.Print("Folder path too long (more than %ld characters), not read: %s\n",
              static_cast<long>(PathSize - 1 - PatternSuffixLength), folder);
    return nullptr;
  }
  return files.OpenDirectory(folder, first);
}

std::string ListingFailureReason(FileSystem& files, const char* folder) {
  // Tested first, since OpenFolderWalk refuses such a folder without asking the file system.
  if (!FolderFitsPattern(folder)) return "path too long";
  if (files.Status(folder) == PathStatus::Missing) return std::strerror(ENOENT);
  return "not a folder, or not one it may read";
}

bool EntryPath(char* path, const char* folder, const DirectoryEntry& entry, OutputSink& out) {
  if (JoinPath(path, PathSize, folder, entry.name.c_str())) return true;
  ReportPathTooLong(entry.name, out);
  return false;
}

void ReportPathTooLong(const std::string& name, OutputSink& out) {
  out.Print("Message path too long (more than %ld characters), skipped: %s\n",
            static_cast<long>(PathSize - 1), name.c_str());
}

}  // namespace brenwick
