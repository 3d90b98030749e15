// The dictionary's fixed table of token slots.
//
// Its DictionaryCapacity entries start empty and never move. The memory is
// large memory (platform/large_memory.h), zero until first touched: a run
// that fills a few thousand slots neither writes nor keeps resident the rest,
// where a member array would be cleared in full when the dictionary is
// constructed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace brenwick {

// Slots in the table. Training stops growing one short of it (the last slot is
// never handed out by training); loading a file can use every slot.
inline constexpr int32_t DictionaryCapacity = 200000;

struct TokenEntry {
  // The token, NUL-terminated: the key of its node in the dictionary's index,
  // which owns it. Null in an empty slot.
  const char* text = nullptr;
  int32_t textLength = 0;
  int32_t hamCount = 0;
  int32_t spamCount = 0;
  // 1: a live token. 0: an empty slot, or a purged token that the next save leaves out.
  int32_t inUse = 0;
};

class EntryTable {
 public:
  // Throws std::bad_alloc when the table cannot be had.
  EntryTable();

  TokenEntry& operator[](size_t slot) { return entries_[slot]; }
  const TokenEntry& operator[](size_t slot) const { return entries_[slot]; }
  TokenEntry* begin() { return entries_.get(); }
  TokenEntry* end() { return entries_.get() + DictionaryCapacity; }
  static constexpr size_t size() { return DictionaryCapacity; }

 private:
  struct Release {
    void operator()(TokenEntry* entries) const;
  };
  std::unique_ptr<TokenEntry[], Release> entries_;
};

}  // namespace brenwick
