// Fixed sizes of path buffers shared by every subsystem.
#pragma once

#include <cstddef>

namespace brenwick {

// Every path buffer holds at most PathSize - 1 characters and the terminator.
inline constexpr size_t PathSize = 1024;

}  // namespace brenwick
