// Which XML parser version the XML document service creates documents of,
// chosen once per process from the registry.
#pragma once

#include <cstdint>

namespace brenwick {

inline constexpr const char* XmlVersionKeyPath =
    "SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Providers\\Store";
inline constexpr const char* XmlVersionValueName = "XML Version";
inline constexpr int32_t XmlVersionValueSize = 64;

// 0 until chosen; then 3, 4 or 6 for the rest of the process.
extern int32_t XmlParserVersion;

// The version a value of "XML Version" selects by its first character: '4'
// gives 4, '6' gives 6, anything else 3. A missing (null) value gives 3.
int32_t XmlParserVersionFor(const char* value);

// Chooses XmlParserVersion from the registry on the first call; returns it.
int32_t ChooseXmlParserVersion();

}  // namespace brenwick
