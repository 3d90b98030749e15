// <windows.h> first: the headers below rely on its types.
// clang-format off
#include <windows.h>
// clang-format on

#include <oleauto.h>

#include "platform/code_page.h"

// UTF-16 is char16_t in our headers and wchar_t (two bytes on Windows) in the
// system's; the casts below are the only place the two meet.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace brenwick {
namespace {

wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

}  // namespace

int32_t AnsiCodePage() { return static_cast<int32_t>(GetACP()); }

int32_t AnsiToWideChars(const char* text, int32_t textLength, char16_t* out, int32_t outChars) {
  if (text == nullptr || textLength == 0 || textLength < -1 || outChars < 0) return 0;
  return MultiByteToWideChar(CP_ACP, 0, text, textLength, Wide(out), outChars);
}

int32_t WideToAnsiChars(const char16_t* text, int32_t textLength, char* out, int32_t outBytes) {
  if (text == nullptr || textLength == 0 || textLength < -1 || outBytes < 0) return 0;
  return WideCharToMultiByte(CP_ACP, 0, Wide(text), textLength, out, outBytes, nullptr, nullptr);
}

Bstr AllocBstr(uint32_t length) {
  // SysAllocStringLen with no source leaves the units uninitialised.
  BSTR text = SysAllocStringLen(nullptr, length);
  if (text == nullptr) return nullptr;
  ZeroMemory(text, (static_cast<size_t>(length) + 1) * sizeof(wchar_t));
  return reinterpret_cast<Bstr>(text);
}

void FreeBstr(Bstr text) { SysFreeString(Wide(text)); }

uint32_t BstrLength(const char16_t* text) { return SysStringLen(const_cast<BSTR>(Wide(text))); }

}  // namespace brenwick
