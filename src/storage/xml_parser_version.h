// Which XML parser version the XML document service creates documents of,
// as the registry names it.
#pragma once

#include <cstdint>

namespace brenwick {

class Registry;

inline constexpr const char* XmlVersionKeyPath =
    "SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Providers\\Store";
inline constexpr const char* XmlVersionValueName = "XML Version";
inline constexpr int32_t XmlVersionValueSize = 64;

// The version a value of "XML Version" selects by its first character: '4'
// gives 4, '6' gives 6, anything else 3. A missing (null) value gives 3.
int32_t XmlParserVersionFor(const char* value);

// The version the registry's "XML Version" value selects: 3, 4 or 6.
int32_t ReadXmlParserVersion(const Registry& registry);

}  // namespace brenwick
