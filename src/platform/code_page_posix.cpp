#include "platform/code_page.h"

namespace brenwick {

// The table of code page 1252 serves the DOM's conversions to and from
// UTF-8 (xml/pugixml/text.cpp), the only ones made off Windows.
int32_t AnsiCodePage() { return 1252; }

}  // namespace brenwick
