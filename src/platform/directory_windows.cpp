#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/directory_listing.h"

namespace brenwick {

std::unique_ptr<DirectoryEnumeration> OpenDirectory(const char* folder, DirectoryEntry& first) {
  const std::string pattern = std::string(folder) + "\\*.*";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  std::vector<DirectoryEntry> entries;
  if (search == INVALID_HANDLE_VALUE) {
    // A folder with no entry at all (a drive's empty root has not even "."
    // and "..") is empty, not missing.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
  } else {
    do {
      if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) {
        continue;
      }
      entries.push_back({found.cFileName, static_cast<uint32_t>(found.dwFileAttributes)});
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return ListedEnumeration(std::move(entries), first);
}

char PathSeparator() { return '\\'; }

}  // namespace brenwick
