// Windows sets no limit on the size of a process's files: the limit is never
// in force.
#include "test_support/file_size_limit.h"

namespace brenwick::testing_support {

FileSizeLimit::FileSizeLimit(uint64_t) {}

FileSizeLimit::~FileSizeLimit() = default;

}  // namespace brenwick::testing_support
