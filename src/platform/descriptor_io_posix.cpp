/*
 * Repeats read until end of input and write until no bytes remain, since one call may move fewer
 * than asked; calls interrupted by a signal are retried.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor_io.h"

namespace brenwick {
namespace {

// How much one read asks for.
constexpr size_t ReadBlockSize = 1 << 16;

}  // namespace

bool ReadAll(int descriptor, std::string& text) {
  struct stat status;
  if (descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      status.st_size > 0) {
    text.reserve(text.size() + static_cast<size_t>(status.st_size) + 1);
  }
  for (;;) {
    const size_t used = text.size();
    text.resize(used + ReadBlockSize);
    const ssize_t got = ::read(descriptor, text.data() + used, ReadBlockSize);
    // Cuts the block back to what arrived, nothing at end or on failure, so text keeps what was
    // read even when the result is false.
    text.resize(used + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got > 0) continue;
    if (got == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written > 0) {
      // After a short write, say 4 of 10 bytes, the next starts at the fifth.
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written == 0) {
      // No progress and no reason: nothing says a retry would do better.
      errno = EIO;
      return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace brenwick
