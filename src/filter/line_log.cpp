/*
 * Writes each log text, prefix first, straight to standard error.
 */
#include "filter/line_log.h"

#include <unistd.h>

#include <cerrno>

namespace brenwick {

void LineLog::PrintText(std::string_view text) {
  std::string line = prefix_;
  line.append(text);
  size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to say it
    // After a short write, the next pass sends only the rest.
    written += static_cast<size_t>(n);
  }
}

}  // namespace brenwick
