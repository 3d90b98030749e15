// The failures a faulty file system stands for, as POSIX systems name them.
#include <cerrno>
#include <cstring>

#include "test_support/faulty_file_system.h"

namespace brenwick::testing_support {

SystemError FaultError(FileFault fault) {
  int code = EIO;
  if (fault == FileFault::DiskFull) code = ENOSPC;
  if (fault == FileFault::AccessDenied) code = EACCES;
  return SystemError{code, std::strerror(code)};
}

}  // namespace brenwick::testing_support
