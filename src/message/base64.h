// Base64 content-transfer decoding of one body line (RFC 2045 alphabet, "="
// padding). Lines are decoded on their own: no state carries over.
#pragma once

#include <cstdint>

namespace brenwick {

// Decodes the NUL-terminated line into output (outputSize bytes with the
// terminator) and NUL-terminates it. White space is skipped wherever it
// occurs; the line must end at a group boundary or with a correct pad ("=="
// after two data characters, "=" after three, only white space after it, and
// the unused bits of the last data character zero).
//
// Returns the number of decoded bytes, or -1 for a line that is not valid
// base64 or whose bytes and terminator do not fit. A line that fails leaves an
// empty string (when outputSize is at least 1): it never contributes part of
// its own bytes or anything of an earlier line.
int32_t DecodeBase64(const char* input, char* output, int32_t outputSize);

}  // namespace brenwick
