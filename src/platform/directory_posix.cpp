#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/directory.h"

namespace brenwick {
namespace {

unsigned char FoldForOrder(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 32) : byte;
}

// NTFS orders names by their upper-case form; equal forms by their bytes.
bool NtfsOrder(const DirectoryEntry& a, const DirectoryEntry& b) {
  const std::string& x = a.name;
  const std::string& y = b.name;
  const size_t common = std::min(x.size(), y.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char left = FoldForOrder(static_cast<unsigned char>(x[i]));
    const unsigned char right = FoldForOrder(static_cast<unsigned char>(y[i]));
    if (left != right) return left < right;
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return x < y;
}

uint32_t AttributesOf(const std::string& folder, const dirent& entry) {
  bool isFolder;
  if (entry.d_type == DT_DIR) {
    isFolder = true;
  } else if (entry.d_type == DT_REG) {
    isFolder = false;
  } else {
    // A symbolic link (or a file system that does not say): follow it.
    struct stat status;
    const std::string path = folder + "/" + entry.d_name;
    isFolder = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  }
  return isFolder ? DirectoryAttribute : ArchiveAttribute;
}

class PosixEnumeration final : public DirectoryEnumeration {
 public:
  explicit PosixEnumeration(std::vector<DirectoryEntry> entries) : entries_(std::move(entries)) {}

  bool Next(DirectoryEntry& entry) override {
    if (next_ >= entries_.size()) return false;
    entry = std::move(entries_[next_++]);
    return true;
  }

 private:
  std::vector<DirectoryEntry> entries_;
  size_t next_ = 0;
};

}  // namespace

std::unique_ptr<DirectoryEnumeration> OpenDirectory(const char* folder, DirectoryEntry& first) {
  DIR* directory = opendir(folder);
  if (directory == nullptr) return nullptr;
  // The whole listing is read at once: it has to be sorted, and the walks
  // that use it are long compared with one folder read.
  std::vector<DirectoryEntry> entries;
  entries.push_back({".", DirectoryAttribute});
  entries.push_back({"..", DirectoryAttribute});
  const std::string folderPath(folder);
  while (const dirent* entry = readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    entries.push_back({entry->d_name, AttributesOf(folderPath, *entry)});
  }
  closedir(directory);
  std::sort(entries.begin() + 2, entries.end(), NtfsOrder);

  auto enumeration = std::make_unique<PosixEnumeration>(std::move(entries));
  enumeration->Next(first);
  return enumeration;
}

bool JoinPath(char* out, size_t outSize, const char* folder, const char* name) {
  if (outSize == 0) return false;
  const int length = std::snprintf(out, outSize, "%s/%s", folder, name);
  if (length < 0 || static_cast<size_t>(length) >= outSize) {
    out[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace brenwick
