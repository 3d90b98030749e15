/*
 * Gives both calls empty bodies, so callers need no platform check.
 */
#include "platform/com.h"

namespace brenwick {

void ComInitialize() {}
void ComUninitialize() {}

}  // namespace brenwick
