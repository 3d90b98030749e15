// The index over the dictionary's token texts: for each text, the slot of its
// entry in the table.
//
// The index behaves as an unbalanced binary search tree in byte order whose
// root is a sentinel with the key "Z" (a token "Z" shares it), grown by
// inserting each new text in the order it arrives and never rebalanced. Its
// shape is visible only in the release listing, one "Element: %s" line per
// node in pre-order. Lookups do not walk that tree, whose depth in sorted order
// of arrival would be the number of tokens: they go through a hash table, and
// the release rebuilds the tree's pre-order from the keys and their order of
// arrival (the tree of sequential inserts is the Cartesian tree of the sorted
// keys by arrival), in O(n log n) and without recursion.
//
// Invariants: every key occurs once; node 0 is the root sentinel, whose key is
// absent before IndexInitRoot and after IndexRelease; nodes are numbered in
// order of arrival.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "dictionary/string_arena.h"
#include "platform/large_memory.h"

namespace brenwick {

class OutputSink;

enum class PrefetchStage;

// What IndexFindOrInsert hands back: the slot field of the text's node, and
// the index's own NUL-terminated copy of the text, which stays valid until
// the index is emptied (IndexInitRoot, IndexRelease) and may be shared.
struct IndexPlace {
  int32_t* slot;
  const char* key;
};

class TokenIndex {
 public:
  // Room for expectedNodes nodes and their hash table is set aside at once,
  // so that growing to that many never moves either; the memory is touched
  // only as it is used.
  explicit TokenIndex(size_t expectedNodes = 0);
  TokenIndex(const TokenIndex&) = delete;
  TokenIndex& operator=(const TokenIndex&) = delete;

  // Number of nodes, the root sentinel included.
  size_t NodeCount() const { return nodes_.size(); }

 private:
  friend void IndexInitRoot(TokenIndex& root);
  friend IndexPlace IndexFindOrInsert(TokenIndex& root, std::string_view text, uint32_t hash);
  friend int32_t IndexFind(const TokenIndex& root, std::string_view text, uint32_t hash);
  friend void IndexListing(const TokenIndex& root, OutputSink& out);
  friend size_t IndexListingBytes(const TokenIndex& root);
  friend void IndexFree(TokenIndex& root);
  friend void IndexReserve(TokenIndex& root, size_t nodes);
  friend int32_t IndexPrefetch(const TokenIndex& root, uint32_t hash, PrefetchStage stage);

  struct Node {
    const char* key;  // null only for a root without key
    uint32_t length;
    uint32_t hash;
    int32_t slot;
  };

  int32_t Lookup(std::string_view text, uint32_t hash) const;  // node number or -1
  void Link(int32_t node);                                     // into the hash table
  void Grow();
  void Rehash(size_t buckets);
  void Clear();

  std::vector<Node, LargeAllocator<Node>> nodes_;
  std::vector<int32_t, LargeAllocator<int32_t>> table_;  // node numbers, -1 for a free bucket
  StringArena keys_;
};

// -1, 0 or +1: the sign of comparing key with text as unsigned bytes. A null
// key (the root before it is set up) compares smaller than everything.
int IndexCompare(const char* key, std::string_view text);

// Empties the index and gives the root the key "Z" and slot -1.
void IndexInitRoot(TokenIndex& root);

// The node holding text, created with slot -1 when missing; the caller sets
// the slot at once (the slot pointer is valid until the next insert). Both
// pointers are null when memory for a new node cannot be had.
IndexPlace IndexFindOrInsert(TokenIndex& root, std::string_view text);

// Makes the hash table ready for nodes nodes in all (at most the nodes the
// index set room aside for), so that growing to that many rehashes nothing;
// a table already that large stays as it is. For a load that can tell about
// how many tokens are coming. Without memory for the larger table the index
// stays as it was and grows as it fills.
void IndexReserve(TokenIndex& root, size_t nodes);

// The slot of text, or -1 when it is not in the index.
int32_t IndexFind(const TokenIndex& root, std::string_view text);

// The same with the text's TokenHash (message/token_hash.h), the hash the
// index files texts by, for callers that have it already: a message's token
// list keeps it with each token.
IndexPlace IndexFindOrInsert(TokenIndex& root, std::string_view text, uint32_t hash);
int32_t IndexFind(const TokenIndex& root, std::string_view text, uint32_t hash);

// Prefetching for a run of lookups known in advance. A lookup misses the
// caches up to three times in a row (hash bucket, node, key); a caller that
// runs the stages for a text a few lookups before looking it up overlaps those
// misses with other work. Each stage reads only what the stage before it has
// asked for, and none changes the index: they are hints, and a text that is
// missing or probes further than its first bucket is merely not helped.
enum class PrefetchStage { Bucket, Node, Key };

// Speed device 19 (bench/SPEED_DEVICES.md): prefetches of -c text 44.5M -> 26.5M instructions.
// Runs one stage for the text with this hash (its TokenHash). The Key stage
// returns the slot of the node in the text's first bucket (-1 if none), so the
// caller can prefetch its own data for that slot; the others return -1.
// Inline: a stage is a few instructions, run three times for every token
// looked up, and a call would cost as much again.
inline int32_t IndexPrefetch(const TokenIndex& root, uint32_t hash, PrefetchStage stage) {
  const int32_t* bucket = &root.table_[hash & (root.table_.size() - 1)];
  if (stage == PrefetchStage::Bucket) {
    __builtin_prefetch(bucket);
    return -1;
  }
  const int32_t number = *bucket;
  if (number < 0) return -1;
  const TokenIndex::Node& node = root.nodes_[static_cast<size_t>(number)];
  if (stage == PrefetchStage::Node) {
    __builtin_prefetch(&node);
    return -1;
  }
  if (node.hash != hash) return -1;
  __builtin_prefetch(node.key);
  return node.slot;
}

// Prints "Element: %s\n" for every node in pre-order, root first: the
// release listing. Reads the index only.
void IndexListing(const TokenIndex& root, OutputSink& out);

// The number of bytes IndexListing prints.
size_t IndexListingBytes(const TokenIndex& root);

// Frees every node and key; the root is left without a key.
void IndexFree(TokenIndex& root);

// IndexListing, then IndexFree.
void IndexRelease(TokenIndex& root, OutputSink& out);

}  // namespace brenwick
