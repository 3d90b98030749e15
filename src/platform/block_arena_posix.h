// Memory for allocations that are made in great numbers, filled at once and
// freed together: the pages of a DOM tree. It is handed out from blocks of
// BlockArenaBlockBytes, aligned to their size and, where the kernel offers
// transparent huge pages on request, advised for them.
//
// Why: a loaded or built dictionary DOM is some ten thousand 4 KiB pages
// touched once each, densely. Taking them one page fault at a time costs more
// than building the tree on a virtual machine (about 15 µs a fault measured
// here); one huge page covers 512 of them for the price of clearing it.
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

namespace brenwick {

// A block's size and alignment: one x86-64 huge page.
inline constexpr size_t BlockArenaBlockBytes = size_t{2} * 1024 * 1024;

// size bytes aligned to 16, or null when the system refuses the memory.
void* BlockArenaAllocate(size_t size);
// Frees what BlockArenaAllocate returned; null is ignored.
void BlockArenaFree(void* pointer);

// Mappings the arena holds now (for tests).
size_t BlockArenaMappings();

}  // namespace brenwick
