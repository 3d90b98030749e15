#include "platform/block_arena_posix.h"

#include <cstdint>

#include "platform/large_memory.h"

namespace brenwick {
namespace {

constexpr size_t Alignment = 16;
constexpr uintptr_t BlockMask = BlockArenaBlockBytes - 1;

// At the aligned start of every mapping.
struct alignas(Alignment) Header {
  size_t mappedBytes;  // what was asked of AllocateLarge
  size_t used;         // bytes handed out so far, the header included
  size_t live;         // allocations not yet freed
};

Header* current = nullptr;
size_t mappings = 0;

size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

// A mapping of bytes, starting on a block boundary.
Header* Map(size_t bytes) {
  void* block = AllocateLarge(bytes);
  if (block == nullptr) return nullptr;
  ++mappings;
  Header* header = static_cast<Header*>(block);
  *header = Header{bytes, sizeof(Header), 0};
  return header;
}

void Unmap(Header* header) {
  FreeLarge(header, header->mappedBytes);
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
    Header* own = Map(sizeof(Header) + size);
    return own != nullptr ? Take(own, size) : nullptr;
  }
  if (current == nullptr || current->used + size > BlockArenaBlockBytes) {
    Header* fresh = Map(BlockArenaBlockBytes);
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
