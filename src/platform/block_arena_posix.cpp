#include "platform/block_arena_posix.h"

#include <sys/mman.h>

#include <cstdint>

namespace brenwick {
namespace {

constexpr size_t Alignment = 16;
constexpr uintptr_t BlockMask = BlockArenaBlockBytes - 1;

// At the aligned start of every mapping.
struct alignas(Alignment) Header {
  size_t mappedBytes;  // the whole mapping, a multiple of the block size
  size_t used;         // bytes handed out so far, the header included
  size_t live;         // allocations not yet freed
};

Header* current = nullptr;
size_t mappings = 0;

size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

// A mapping of bytes (a multiple of the block size) aligned to the block
// size: map one block more and give back the ends.
Header* MapAligned(size_t bytes) {
  const size_t padded = bytes + BlockArenaBlockBytes;
  void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + BlockMask) & ~BlockMask;
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = start + padded - (aligned + bytes);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Advice only: without huge pages the block is faulted in as usual.
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  ++mappings;
  Header* header = static_cast<Header*>(block);
  *header = Header{bytes, sizeof(Header), 0};
  return header;
}

void Unmap(Header* header) {
  munmap(header, header->mappedBytes);
  --mappings;
}

void* Take(Header* header, size_t size) {
  void* pointer = reinterpret_cast<char*>(header) + header->used;
  header->used += size;
  ++header->live;
  return pointer;
}

}  // namespace

void* BlockArenaAllocate(size_t size) {
  if (size > SIZE_MAX - BlockArenaBlockBytes * 2) return nullptr;
  size = RoundUp(size == 0 ? 1 : size, Alignment);
  if (sizeof(Header) + size > BlockArenaBlockBytes) {
    Header* own = MapAligned(RoundUp(sizeof(Header) + size, BlockArenaBlockBytes));
    return own != nullptr ? Take(own, size) : nullptr;
  }
  if (current == nullptr || current->used + size > BlockArenaBlockBytes) {
    Header* fresh = MapAligned(BlockArenaBlockBytes);
    if (fresh == nullptr) return nullptr;
    // The block left behind goes when its last allocation does.
    if (current != nullptr && current->live == 0) Unmap(current);
    current = fresh;
  }
  return Take(current, size);
}

void BlockArenaFree(void* pointer) {
  if (pointer == nullptr) return;
  Header* header = reinterpret_cast<Header*>(reinterpret_cast<uintptr_t>(pointer) & ~BlockMask);
  if (--header->live > 0) return;
  if (header == current) {
    header->used = sizeof(Header);  // empty again: reuse it rather than map anew
  } else {
    Unmap(header);
  }
}

size_t BlockArenaMappings() { return mappings; }

}  // namespace brenwick
