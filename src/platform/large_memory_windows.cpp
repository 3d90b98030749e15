/*
 * Reserves and commits each block in one call and releases it whole.
 */
#include <windows.h>

#include "platform/large_memory.h"

namespace brenwick {

void* AllocateLarge(size_t bytes) {
  if (bytes == 0) return nullptr;
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLarge(void* memory, size_t) {
  // MEM_RELEASE demands a size of 0 and frees the entire reservation.
  if (memory != nullptr) VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace brenwick
