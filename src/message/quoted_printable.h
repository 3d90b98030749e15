// Quoted-printable content-transfer decoding of one body line. Lines are
// decoded on their own: no state carries over.
#pragma once

#include <cstdint>

namespace brenwick {

// Decodes the NUL-terminated line into output and NUL-terminates it. "=" and
// two hexadecimal digits (either case) become that byte; any other "=" that is
// not the line's last byte is dropped (so a soft line break "=" LF keeps its
// LF); every other byte is copied. The output is never longer than the input;
// it is cut to outputSize - 1 bytes all the same, so a short buffer is never
// overrun. A decoded NUL byte ends the string there. Returns 1.
int DecodeQuotedPrintable(const char* input, char* output, int32_t outputSize);

}  // namespace brenwick
