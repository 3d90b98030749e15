// DecodeQuotedPrintable on any line, into the reader's buffer and into a short one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "message/quoted_printable.h"

namespace {

void Check(const std::string& line, int32_t outputSize) {
  // One guard byte past the output catches writes beyond outputSize.
  std::string output(static_cast<size_t>(outputSize) + 1, '\x7F');
  if (brenwick::DecodeQuotedPrintable(line.c_str(), output.data(), outputSize) != 1) std::abort();
  if (output[static_cast<size_t>(outputSize)] != '\x7F') std::abort();
  if (outputSize == 0) return;
  const size_t length = strnlen(output.data(), static_cast<size_t>(outputSize));
  // Terminated within the output, and never longer than the input.
  if (length >= static_cast<size_t>(outputSize) || length > line.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const std::string line(text, strnlen(text, size));
  Check(line, 2048);
  Check(line, static_cast<int32_t>(size % 64));
  return 0;
}
