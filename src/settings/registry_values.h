// Registry values under HKEY_LOCAL_MACHINE.
#pragma once

#include <cstdint>

namespace brenwick {

// Reads the string value valueName of the key keyPath into buffer (bufferSize
// bytes with the NUL). Returns 1 when read, 0 when the key or value is
// missing, is not a string or does not fit.
int ReadRegistryString(const char* keyPath, const char* valueName, char* buffer,
                       int32_t bufferSize);

}  // namespace brenwick
