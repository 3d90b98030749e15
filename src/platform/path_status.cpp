/*
 * Turns the outcome of one stat call into a PathStatus.
 */
#include "platform/path_status.h"

#include <sys/stat.h>

#include <cerrno>

namespace brenwick {

PathStatus StatusOfPath(const char* path) {
  if (path == nullptr) return PathStatus::Unknown;
  struct stat status;
  if (stat(path, &status) == 0) return PathStatus::Present;
  // Just ENOENT counts as Missing; EACCES, for instance, gives Unknown.
  return errno == ENOENT ? PathStatus::Missing : PathStatus::Unknown;
}

}  // namespace brenwick
