// The ANSI code page: the one the dictionary's texts are in, and the DOM
// layer's (xml_dom.h).
//
// On Windows it is the system's (CP_ACP). Elsewhere it is Windows-1252, in
// which every byte maps to one character and back, so any token text survives
// a round trip through an XML file.
#pragma once

#include <cstdint>

namespace brenwick {

// The number of the ANSI code page in use: the system's on Windows, 1252
// elsewhere. Expectations about particular bytes hold only for 1252.
int32_t AnsiCodePage();

}  // namespace brenwick
