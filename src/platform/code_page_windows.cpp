#include <windows.h>

#include "platform/code_page.h"

namespace brenwick {

// The ANSI <-> UTF-16 conversions are the MSXML backend's
// (xml/msxml/text.cpp), their only user.
int32_t AnsiCodePage() { return static_cast<int32_t>(GetACP()); }

}  // namespace brenwick
