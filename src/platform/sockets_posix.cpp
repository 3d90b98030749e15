#include "platform/sockets.h"

namespace brenwick {

// POSIX sockets need no library start-up.
void StartSocketLibrary() {}

void EndSocketLibrary() {}

}  // namespace brenwick
