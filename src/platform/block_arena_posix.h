// Memory for allocations that are made in great numbers, filled at once and
// freed together: the pages of a DOM tree, which a dictionary fills densely
// by the thousand. It is handed out from blocks of large memory (see
// large_memory.h for why), which off Windows are aligned to their size.
//
// Allocation bumps through the current block; a block is unmapped when the
// last allocation in it is freed (the current one is reused instead). A
// request larger than a block gets a mapping of its own, laid out the same
// way. Every pointer handed out lies in the first block-sized stretch of its
// mapping, whose aligned start holds the mapping's header: that is how Free
// finds it without being told the size.
//
// Not thread-safe: the DOM is used from one thread.
#pragma once

#include <cstddef>

#include "platform/large_memory.h"

namespace brenwick {

// A block's size and alignment.
inline constexpr size_t BlockArenaBlockBytes = LargeBlockBytes;

// size bytes aligned to 16, or null when the system refuses the memory.
void* BlockArenaAllocate(size_t size);
// Frees what BlockArenaAllocate returned; null is ignored.
void BlockArenaFree(void* pointer);

// Mappings the arena holds now (for tests).
size_t BlockArenaMappings();

}  // namespace brenwick
