// Whole reads and writes of a descriptor (standard input and output of the
// programs that mail systems pipe messages through). POSIX only: the mail
// filters and the learner are built off Windows alone.
#pragma once

#include <string>
#include <string_view>

namespace brenwick {

// Appends everything readable from descriptor to text, whatever its size.
// False on a failed read, with errno set.
bool ReadAll(int descriptor, std::string& text);

// Writes all of bytes to descriptor. False on a failed write, with errno set
// (EPIPE for a reader that went away, where SIGPIPE is ignored).
bool WriteAll(int descriptor, std::string_view bytes);

}  // namespace brenwick
