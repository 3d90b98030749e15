/*
 * Looks up message texts in the system's table and reads the thread's last error code.
 */
#include <windows.h>

#include "platform/error_text.h"

namespace brenwick {

std::optional<std::string> SystemErrorText(int32_t code) {
  // Stays null when the call allocates nothing, which is how a code without a text is recognised
  // below.
  char* buffer = nullptr;
  // With ALLOCATE_BUFFER the buffer argument receives a LocalAlloc'd pointer.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<char*>(&buffer), 0, nullptr);
  if (buffer == nullptr) return std::nullopt;
  std::optional<std::string> text;
  // The text is copied by length, line ending included, before LocalFree releases the system's
  // buffer.
  if (length > 0) text.emplace(buffer, length);
  LocalFree(buffer);
  return text;
}

int32_t LastSystemError() { return static_cast<int32_t>(GetLastError()); }

void SetLastSystemError(int32_t code) { SetLastError(static_cast<DWORD>(code)); }

}  // namespace brenwick
