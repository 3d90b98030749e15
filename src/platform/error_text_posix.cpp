#include <cerrno>
#include <cstdint>

#include "platform/error_text.h"

namespace brenwick {
namespace {

struct KnownCode {
  uint32_t code;
  const char* text;
};

// The codes the DOM layer, the code-page service and the XML document
// service can produce, with the texts Windows gives them, so that a report
// reads the same on every platform.
constexpr KnownCode KnownCodes[] = {
    {0x80004001, "Not implemented\r\n"},
    {0x80004002, "No such interface supported\r\n"},
    {0x80004003, "Invalid pointer\r\n"},
    {0x80004005, "Unspecified error\r\n"},
    {0x8000FFFF, "Catastrophic failure\r\n"},
    {0x80070002, "The system cannot find the file specified.\r\n"},
    {0x80070003, "The system cannot find the path specified.\r\n"},
    {0x80070005, "Access is denied.\r\n"},
    {0x8007000E, "Not enough memory resources are available to complete this operation.\r\n"},
    {0x80070057, "The parameter is incorrect.\r\n"},
    {0x80070070, "There is not enough space on the disk.\r\n"},
};

}  // namespace

std::optional<std::string> SystemErrorText(int32_t code) {
  for (const KnownCode& known : KnownCodes) {
    if (known.code == static_cast<uint32_t>(code)) return std::string(known.text);
  }
  return std::nullopt;
}

int32_t LastSystemError() { return errno; }

}  // namespace brenwick
