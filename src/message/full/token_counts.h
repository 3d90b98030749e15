// The token list of a message read in full: every distinct token once, in the
// order of its first occurrence, with the number of its occurrences.
//
// Unlike the fixed list of the specified reading it holds as many tokens as a
// message of real mail has, up to FullTokenCapacity distinct ones (a bound no
// real message comes near: a whole novel has some 20,000 distinct words); a
// token is at most FullTokenMaxBytes bytes, which every dictionary format
// reads back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brenwick {

inline constexpr int32_t FullTokenCapacity = 50000;
// A text dictionary's reader takes tokens of up to 63 bytes.
inline constexpr size_t FullTokenMaxBytes = 63;

class TokenCounts {
 public:
  struct Token {
    std::string_view text;
    uint32_t hash;
    int32_t occurrences;
  };

  // Empties the list; its memory is kept for the next message.
  void Clear();

  // Counts one occurrence of prefix followed by word. Tokens longer than
  // FullTokenMaxBytes, empty ones, and new ones beyond the capacity are left
  // out. Returns whether the occurrence was counted.
  bool Add(std::string_view prefix, std::string_view word);
  bool Add(std::string_view word) { return Add({}, word); }

  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  // Occurrences counted since the list was emptied, of every token listed.
  int32_t Occurrences() const { return occurrences_; }
  Token At(int32_t index) const;
  // The occurrences of text, 0 when it is not listed (for tests and tools).
  int32_t OccurrencesOf(std::string_view text) const;

 private:
  struct Entry {
    uint32_t offset;  // into arena_
    uint32_t length;
    uint32_t hash;
    int32_t occurrences;
  };
  std::string_view TextOf(const Entry& entry) const {
    return std::string_view(arena_).substr(entry.offset, entry.length);
  }
  // The slot of text in slots_: the one that holds it, or the free one where
  // it would go.
  size_t SlotOf(std::string_view text, uint32_t hash) const;
  void Grow();

  std::vector<Entry> entries_;
  int32_t occurrences_ = 0;
  std::string arena_;
  // Open addressing: entry number + 1, 0 for a free slot. A power of two,
  // kept at least twice the entries.
  std::vector<int32_t> slots_;
};

}  // namespace brenwick
