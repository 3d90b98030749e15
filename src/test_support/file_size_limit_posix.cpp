/*
 * Lowers the process's file size limit for the lifetime of an object; if that fails, the limit is
 * not in force and the destructor changes nothing.
 */
#include <sys/resource.h>

#include <csignal>

#include "test_support/file_size_limit.h"

namespace brenwick::testing_support {

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  savedLimit_ = limit.rlim_cur;
  // Without this, the write past the limit would end the process (SIGXFSZ).
  savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered, so the destructor can raise it again without privileges.
  limit.rlim_cur = bytes;
  inForce_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  if (!inForce_) std::signal(SIGXFSZ, savedHandler_);
}

FileSizeLimit::~FileSizeLimit() {
  if (!inForce_) return;
  struct rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = savedLimit_;
  setrlimit(RLIMIT_FSIZE, &limit);
  // Restored after the limit, so the old handler does not meet the lowered one.
  std::signal(SIGXFSZ, savedHandler_);
}

}  // namespace brenwick::testing_support
