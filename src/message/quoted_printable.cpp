#include "message/quoted_printable.h"

#include <algorithm>
#include <cstring>

#include "text/text_helpers.h"

namespace brenwick {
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
    const int high = HexDigitValue(input[0]);
    const int low = high < 0 ? -1 : HexDigitValue(input[1]);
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
