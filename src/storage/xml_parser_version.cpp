/*
 * Picks the XML parser version from the first character of a registry string; a failed read is
 * passed on as null, so it gives 3 like a missing value.
 */
#include "storage/xml_parser_version.h"

#include "settings/registry_access.h"

namespace brenwick {

int32_t XmlParserVersionFor(const char* value) {
  if (value == nullptr) return 3;
  if (value[0] == '4') return 4;
  if (value[0] == '6') return 6;
  return 3;
}

int32_t ReadXmlParserVersion(const Registry& registry) {
  char value[XmlVersionValueSize] = {};
  const bool read = ReadRegistryString(registry, XmlVersionKeyPath, XmlVersionValueName, value,
                                       XmlVersionValueSize) != 0;
  return XmlParserVersionFor(read ? value : nullptr);
}

}  // namespace brenwick
