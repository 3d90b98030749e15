#include "platform/directory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/directory_listing.h"

namespace brenwick {
namespace {

unsigned char FoldForOrder(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 32) : byte;
}

class ListedEntries final : public DirectoryEnumeration {
 public:
  explicit ListedEntries(std::vector<DirectoryEntry> entries) : entries_(std::move(entries)) {}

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

std::unique_ptr<DirectoryEnumeration> ListedEnumeration(std::vector<DirectoryEntry> entries,
                                                        DirectoryEntry& first) {
  // The file systems' own orders differ (FAT and network shares keep none),
  // so the listing is sorted here; the dots lead as NTFS lists them.
  //
  // The sort moves small keys, not entries: each carries the first eight
  // bytes of its folded name packed into a number, which settles most
  // comparisons (a shorter name is padded with zeros, which sorts it before
  // the longer names it begins, as NtfsOrder does); equal numbers fall back
  // to NtfsOrder.
  struct SortKey {
    uint64_t prefix;
    size_t index;
  };
  std::vector<SortKey> keys;
  keys.reserve(entries.size());
  for (size_t index = 0; index < entries.size(); ++index) {
    const std::string& name = entries[index].name;
    uint64_t prefix = 0;
    for (size_t i = 0; i < sizeof prefix; ++i) {
      prefix = (prefix << 8) |
               (i < name.size() ? FoldForOrder(static_cast<unsigned char>(name[i])) : 0u);
    }
    keys.push_back({prefix, index});
  }
  std::sort(keys.begin(), keys.end(), [&entries](const SortKey& a, const SortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return NtfsOrder(entries[a.index], entries[b.index]);
  });
  std::vector<DirectoryEntry> listing;
  listing.reserve(entries.size() + 2);
  listing.push_back({".", DirectoryAttribute});
  listing.push_back({"..", DirectoryAttribute});
  for (const SortKey& key : keys) listing.push_back(std::move(entries[key.index]));
  auto enumeration = std::make_unique<ListedEntries>(std::move(listing));
  enumeration->Next(first);
  return enumeration;
}

bool JoinPath(char* out, size_t outSize, const char* folder, const char* name) {
  if (outSize == 0) return false;
  // Copied by hand: a walk joins a path per entry, and formatting one costs
  // more than copying it.
  const size_t folderLength = std::strlen(folder);
  const size_t nameLength = std::strlen(name);
  if (folderLength + 1 + nameLength >= outSize) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, folder, folderLength);
  out[folderLength] = PathSeparator();
  std::memcpy(out + folderLength + 1, name, nameLength + 1);
  return true;
}

}  // namespace brenwick
