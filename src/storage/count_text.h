// Reading the counts of dictionary files.
#pragma once

#include <cstdint>

namespace brenwick {

// Reads a count with atol's syntax: leading white space (space, tab, LF, VT,
// FF, CR) skipped, an optional '+' or '-', then decimal digits up to the first
// other byte; no digits gives 0. A value beyond the signed 32-bit range
// saturates at INT32_MIN or INT32_MAX instead of wrapping, the same on every
// platform (the C libraries' atol disagree there). Null text gives 0.
int32_t CountFromText(const char* text);

}  // namespace brenwick
