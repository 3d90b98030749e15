#include "dictionary/string_arena.h"

#include <cstring>
#include <new>

namespace brenwick {

const char* StringArena::Store(std::string_view text) {
  const size_t needed = text.size() + 1;
  if (needed > room_) {
    // A string too large for a shared block gets a block of its own, so one
    // long text never wastes the rest of a block.
    if (needed > BlockSize / 4) {
      ownBlocks_.emplace_back(new char[needed]);
      char* own = ownBlocks_.back().get();
      std::memcpy(own, text.data(), text.size());
      own[text.size()] = '\0';
      return own;
    }
    blocks_.reserve(blocks_.size() + 1);
    char* block = static_cast<char*>(AllocateLarge(BlockSize));
    if (block == nullptr) throw std::bad_alloc();
    blocks_.push_back(block);
    next_ = block;
    room_ = BlockSize;
  }
  char* stored = next_;
  std::memcpy(stored, text.data(), text.size());
  stored[text.size()] = '\0';
  next_ += needed;
  room_ -= needed;
  return stored;
}

void StringArena::Clear() {
  for (char* block : blocks_) FreeLarge(block, BlockSize);
  blocks_.clear();
  ownBlocks_.clear();
  next_ = nullptr;
  room_ = 0;
}

}  // namespace brenwick
