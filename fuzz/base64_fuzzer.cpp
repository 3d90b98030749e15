// DecodeBase64 on any line, into the reader's buffer and into a short one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "message/base64.h"

namespace {

void Check(const std::string& line, int32_t outputSize) {
  // One guard byte past the output catches writes beyond outputSize.
  std::string output(static_cast<size_t>(outputSize) + 1, '\x7F');
  const int32_t result = brenwick::DecodeBase64(line.c_str(), output.data(), outputSize);
  if (output[static_cast<size_t>(outputSize)] != '\x7F') std::abort();
  if (outputSize == 0) {
    if (result != -1) std::abort();
    return;
  }
  if (result == -1) {
    if (output[0] != '\0') std::abort();  // a malformed line gives nothing
    return;
  }
  if (result < 0 || result > outputSize - 1 || output[static_cast<size_t>(result)] != '\0') {
    std::abort();
  }
  // Four characters decode to at most three bytes.
  if (static_cast<size_t>(result) > line.size() / 4 * 3) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader hands over NUL-terminated lines: take the bytes up to a NUL.
  const std::string line(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  Check(line, 2048);
  Check(line, static_cast<int32_t>(size % 64));
  return 0;
}
