// The system's own texts for result codes, and the calling thread's last
// system error code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brenwick {

// The system's message text for a result code, as the system gives it
// (usually ending in CR LF), or nothing when the system has none. Windows:
// FormatMessageA from the system table, language neutral. Elsewhere: the
// Windows texts of the codes this program can meet.
std::optional<std::string> SystemErrorText(int32_t code);

// The calling thread's last system error code (GetLastError; errno elsewhere).
int32_t LastSystemError();

}  // namespace brenwick
