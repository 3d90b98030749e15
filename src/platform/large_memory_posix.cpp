#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/large_memory.h"

namespace brenwick {

// Under AddressSanitizer the memory comes from its heap instead, so that a
// step past the end of a table is caught there as it would be anywhere else.
// (GCC says so with __SANITIZE_ADDRESS__, clang with __has_feature.)
#if defined(__SANITIZE_ADDRESS__)
#define BRENWICK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRENWICK_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(BRENWICK_ADDRESS_SANITIZER)

void* AllocateLarge(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * LargeBlockBytes) return nullptr;
  void* memory = nullptr;
  if (posix_memalign(&memory, LargeBlockBytes, bytes) != 0) return nullptr;
  return std::memset(memory, 0, bytes);
}

void FreeLarge(void* memory, size_t) { std::free(memory); }

#else

namespace {

// The length of the mapping for bytes: whole blocks, so that a huge page can
// serve the tail too. A table is written densely from its start; faulting its
// last partial block in small pages cost more than the rest of it (a 700 KiB
// sort array: some 170 faults against one), while at most one block per table
// more stays resident.
size_t WholeBlocks(size_t bytes) {
  return (bytes + LargeBlockBytes - 1) / LargeBlockBytes * LargeBlockBytes;
}

}  // namespace

void* AllocateLarge(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * LargeBlockBytes) return nullptr;
  const size_t size = WholeBlocks(bytes);
  // Map one block more than needed and give back the ends, so that what is
  // kept starts on a block boundary.
  const size_t padded = size + LargeBlockBytes;
  void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + LargeBlockBytes - 1) & ~uintptr_t{LargeBlockBytes - 1};
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = aligned + size;
  if (start + padded > end) munmap(reinterpret_cast<void*>(end), start + padded - end);
  void* memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Advice only: where huge pages are not to be had, pages come as usual.
  madvise(memory, size, MADV_HUGEPAGE);
#endif
  return memory;
}

void FreeLarge(void* memory, size_t bytes) {
  if (memory != nullptr) munmap(memory, WholeBlocks(bytes));
}

#endif

}  // namespace brenwick
