// The parts of a POSIX path that the POSIX sources and the Linux-only
// programs need.
#pragma once

#include <string>

namespace brenwick {

// The folder that the last part of path stands in: "." for a bare name, "/"
// for a part of the root.
inline std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace brenwick
