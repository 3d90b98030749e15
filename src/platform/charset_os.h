// The platform half of AppendAsUtf8 (charset.h): charset.cpp resolves the
// label and takes UTF-8 itself; charset_posix.cpp (iconv) and
// charset_windows.cpp (code pages) convert the rest. Only those files include
// this.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brenwick::charset_os {

// Appends bytes, read in the character set called name, to out as UTF-8, at
// most limit bytes of it (cut at a character boundary), and returns true; an
// invalid sequence is replaced and the conversion goes on. Returns false,
// appending nothing, when the platform cannot convert from name. name is a
// resolved label: lower case, trimmed, of the bytes a label may hold, and
// never UTF-8 or US-ASCII.
bool AppendConverted(const std::string& name, std::string_view bytes, size_t limit,
                     std::string& out);

}  // namespace brenwick::charset_os
