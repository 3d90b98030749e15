// Reading and writing the counts of dictionary files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brenwick {

// Reads a count with atol's syntax: leading white space (space, tab, LF, VT,
// FF, CR) skipped, an optional '+' or '-', then decimal digits up to the first
// other byte; no digits gives 0. A value beyond the signed 32-bit range
// saturates at INT32_MIN or INT32_MAX instead of wrapping, the same on every
// platform (the C libraries' atol disagree there). Null text gives 0.
int32_t CountFromText(const char* text);

// A signed 32-bit count in decimal with its sign: 11 characters and the NUL.
inline constexpr size_t CountDigitsSize = 12;

// Writes count as a signed decimal (optional "-", no padding, "0" for zero)
// and a NUL into text. Returns its length.
size_t CountToText(int32_t count, char (&text)[CountDigitsSize]);

}  // namespace brenwick
