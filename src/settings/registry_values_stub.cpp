// Stands in for the registry store until it lands: every value is absent.
#include "settings/registry_values.h"

namespace brenwick {

int ReadRegistryString(const char*, const char*, char*, int32_t) { return 0; }

}  // namespace brenwick
