#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/directory_listing.h"

namespace brenwick {
namespace {

uint32_t AttributesOf(const std::string& folder, const dirent& entry) {
  if (entry.d_type == DT_DIR) return DirectoryAttribute;
  if (entry.d_type == DT_REG) return ArchiveAttribute;
  // A symbolic link, something else or a file system that does not say:
  // what the path leads to. A link that leads nowhere is a file that cannot
  // be opened.
  struct stat status;
  const std::string path = folder + "/" + entry.d_name;
  if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return ArchiveAttribute;
  return S_ISDIR(status.st_mode) ? DirectoryAttribute : DeviceAttribute;
}

}  // namespace

std::unique_ptr<DirectoryEnumeration> OpenDirectory(const char* folder, DirectoryEntry& first) {
  DIR* directory = opendir(folder);
  if (directory == nullptr) return nullptr;
  // The whole listing is read at once: it has to be sorted, and the walks
  // that use it are long compared with one folder read.
  std::vector<DirectoryEntry> entries;
  const std::string folderPath(folder);
  while (const dirent* entry = readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    entries.push_back({entry->d_name, AttributesOf(folderPath, *entry)});
  }
  closedir(directory);
  return ListedEnumeration(std::move(entries), first);
}

char PathSeparator() { return '/'; }

}  // namespace brenwick
