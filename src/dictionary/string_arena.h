// Owns many short NUL-terminated strings in a few large blocks, so storing a
// token costs no allocation of its own and releasing them all is cheap.
// Stored strings never move until Clear. The blocks are large memory: a
// dictionary's texts fill them densely from the start.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/large_memory.h"

namespace brenwick {

class StringArena {
 public:
  StringArena() = default;
  ~StringArena() { Clear(); }
  StringArena(const StringArena&) = delete;
  StringArena& operator=(const StringArena&) = delete;

  // Returns a NUL-terminated copy of text that stays valid until Clear.
  // Throws std::bad_alloc when memory is short.
  const char* Store(std::string_view text);

  // Frees every stored string.
  void Clear();

 private:
  static constexpr size_t BlockSize = LargeBlockBytes;
  std::vector<char*> blocks_;                       // from AllocateLarge, BlockSize bytes each
  std::vector<std::unique_ptr<char[]>> ownBlocks_;  // texts too long to share a block
  char* next_ = nullptr;
  size_t room_ = 0;
};

}  // namespace brenwick
