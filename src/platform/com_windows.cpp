// <windows.h> first: the headers below rely on its types.
// clang-format off
#include <windows.h>
// clang-format on

#include <objbase.h>

#include "platform/com.h"

namespace brenwick {
namespace {

// Each successful CoInitializeEx must be matched by one CoUninitialize, and a
// failed one (the thread already in another apartment) by none.
thread_local int comEntries = 0;

}  // namespace

void ComInitialize() {
  const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(result)) ++comEntries;  // S_FALSE (already entered) counts too
}

void ComUninitialize() {
  if (comEntries == 0) return;
  --comEntries;
  CoUninitialize();
}

}  // namespace brenwick
