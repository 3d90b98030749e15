// Whether something stands at a path, told apart from "cannot say".
#pragma once

namespace brenwick {

enum class PathStatus {
  Missing,  // nothing at the path (the system said "no such file")
  Present,  // a file, a folder or anything else stands there
  Unknown,  // the system would not say (no right to search a folder, for instance)
};

PathStatus StatusOfPath(const char* path);

}  // namespace brenwick
