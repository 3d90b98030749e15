#include "message/quoted_printable.h"

#include <algorithm>
#include <cstring>

namespace brenwick {
namespace {

// Value of a hexadecimal digit, or -1.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int DecodeQuotedPrintable(const char* input, char* output, int32_t outputSize) {
  if (outputSize <= 0) return 1;
  char* out = output;
  char* const last = output + (outputSize - 1);
  while (*input != '\0' && out < last) {
    // The bytes up to the next "=" are copied as they are, at once.
    const size_t run = std::min(std::strcspn(input, "="), static_cast<size_t>(last - out));
    std::memcpy(out, input, run);
    out += run;
    input += run;
    if (*input != '=' || out == last) continue;  // the end of the line or of the room
    ++input;
    if (*input == '\0') {
      *out++ = '=';  // the line's last byte
      continue;
    }
    const int high = HexValue(input[0]);
    const int low = high < 0 ? -1 : HexValue(input[1]);
    if (low >= 0) {
      *out++ = static_cast<char>((high << 4) | low);
      input += 2;
    }
    // Otherwise the "=" is dropped and the bytes after it are read as usual.
  }
  *out = '\0';
  return 1;
}

}  // namespace brenwick
