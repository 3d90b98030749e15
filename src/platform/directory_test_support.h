// What the folder listing's tests share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/directory.h"

namespace brenwick::testing_support {

// The names of folder's entries in listing order, their attribute words
// appended to attributes; nothing when the folder cannot be listed.
inline std::vector<std::string> List(const std::filesystem::path& folder,
                                     std::vector<uint32_t>* attributes) {
  DirectoryEntry entry;
  auto enumeration = OpenDirectory(folder.string().c_str(), entry);
  std::vector<std::string> names;
  if (!enumeration) return names;
  do {
    names.push_back(entry.name);
    attributes->push_back(entry.attributes);
  } while (enumeration->Next(entry));
  return names;
}

}  // namespace brenwick::testing_support
