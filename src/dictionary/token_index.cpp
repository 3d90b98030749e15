#include "dictionary/token_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "message/token_hash.h"
#include "platform/output_sink.h"

namespace brenwick {
namespace {

constexpr size_t InitialBuckets = 1024;
constexpr std::string_view RootKey = "Z";

constexpr std::string_view ElementPrefix = "Element: ";
// A root without key prints as the C runtime prints a null string.
constexpr std::string_view NullKeyText = "(null)";
// The release listing goes to the sink in pieces of at most this size.
constexpr size_t ListingPieceBytes = 8192;

// Speed device 11 (bench/SPEED_DEVICES.md): -s TRAIN text 38.1M -> 32.3M instructions.
// Gathers the release listing's lines and hands them to the sink in pieces of
// up to 8 KB: the listing has a line for every token, and a write per line
// would cost more than making the line, while a piece of a few hundred lines
// still lets a watcher on a terminal see the listing move. What it holds goes
// out at Flush.
class ListingBuffer {
 public:
  explicit ListingBuffer(OutputSink& out) : out_(out) {}

  // Adds "Element: " text "\n"; a root without key prints as the C runtime
  // prints a null string.
  void AddElement(const char* key, size_t length) {
    const std::string_view text = key != nullptr ? std::string_view(key, length) : NullKeyText;
    const size_t lineLength = ElementPrefix.size() + text.size() + 1;
    if (lineLength > sizeof buffer_ - used_) {
      Flush();
      // Longer than the whole buffer: the line goes out in three writes.
      if (lineLength > sizeof buffer_) {
        out_.PrintText(ElementPrefix);
        out_.PrintText(text);
        out_.PrintText("\n");
        return;
      }
    }
    char* const line = buffer_ + used_;
    // copy_n, not memcpy: the fixed prefix then costs two stores, where the
    // fortified memcpy would be a call per line (the room is checked above).
    std::copy_n(ElementPrefix.data(), ElementPrefix.size(), line);
    std::memcpy(line + ElementPrefix.size(), text.data(), text.size());
    line[lineLength - 1] = '\n';
    used_ += lineLength;
  }

  void Flush() {
    if (used_ > 0) out_.PrintText(std::string_view(buffer_, used_));
    used_ = 0;
  }

 private:
  OutputSink& out_;
  size_t used_ = 0;
  char buffer_[ListingPieceBytes];
};

// A keyed node as the release listing sorts it: the key's first eight bytes
// packed big-endian into a number (zeros past a short key's end, which can put
// it before a longer key it begins but never after, as byte order wants),
// the key and its node number.
struct SortKey {
  uint64_t prefix;
  const char* key;
  uint32_t length;
  int32_t number;
  std::string_view Text() const { return std::string_view(key, length); }
};
using SortKeys = std::vector<SortKey, LargeAllocator<SortKey>>;

// The prefix is sorted in digits of 11 bits, the last one of 9: six passes
// instead of eight byte-wide ones, with count tables that stay small.
constexpr size_t PrefixDigits = 6;
constexpr size_t DigitBits = 11;
constexpr size_t DigitValues = size_t{1} << DigitBits;

inline size_t Digit(uint64_t prefix, size_t digit) {
  return static_cast<size_t>(prefix >> (DigitBits * digit)) & (DigitValues - 1);
}

// The first eight bytes of key packed big-endian, zeros past a short key's end.
uint64_t PackPrefix(const char* key, uint32_t length) {
  uint64_t prefix = 0;
  if (length >= sizeof prefix) {
    std::memcpy(&prefix, key, sizeof prefix);
    if constexpr (std::endian::native == std::endian::little) prefix = __builtin_bswap64(prefix);
    return prefix;
  }
  for (uint32_t i = 0; i < length; ++i) {
    prefix |= uint64_t{static_cast<unsigned char>(key[i])} << (8 * (sizeof prefix - 1 - i));
  }
  return prefix;
}

// Speed device 4 (bench/SPEED_DEVICES.md): with std::sort -s 200k random text 1.53-1.60x.
// Sorts keys into byte order of their texts: a least-significant-digit radix
// sort of the prefixes, skipping every digit that all keys share, then a
// comparison sort within each run of equal prefixes. A few passes over the
// array instead of some twenty comparisons a key.
void SortByText(SortKeys& keys) {
  const size_t count = keys.size();
  if (count < 2) return;
  // counts[d][v]: the keys whose digit d is v.
  std::vector<std::array<uint32_t, DigitValues>> counts(PrefixDigits);
  for (const SortKey& key : keys) {
    for (size_t digit = 0; digit < PrefixDigits; ++digit) ++counts[digit][Digit(key.prefix, digit)];
  }
  SortKeys scratch(count);
  for (size_t digit = 0; digit < PrefixDigits; ++digit) {
    std::array<uint32_t, DigitValues>& next = counts[digit];
    if (next[Digit(keys[0].prefix, digit)] == count) continue;
    uint32_t start = 0;
    for (uint32_t& value : next) start += std::exchange(value, start);
    for (const SortKey& key : keys) scratch[next[Digit(key.prefix, digit)]++] = key;
    keys.swap(scratch);
  }
  for (auto run = keys.begin(); run != keys.end();) {
    const auto end = std::find_if(run + 1, keys.end(),
                                  [&](const SortKey& key) { return key.prefix != run->prefix; });
    if (end - run > 1) {
      std::sort(run, end, [](const SortKey& a, const SortKey& b) { return a.Text() < b.Text(); });
    }
    run = end;
  }
}

}  // namespace

TokenIndex::TokenIndex(size_t expectedNodes) {
  nodes_.reserve(expectedNodes);
  // The table doubles in place up to the size those nodes need.
  size_t buckets = InitialBuckets;
  while (buckets < 2 * expectedNodes) buckets *= 2;
  table_.reserve(buckets);
  Clear();
}

void TokenIndex::Clear() {
  nodes_.clear();
  nodes_.push_back(Node{nullptr, 0, 0, -1});
  table_.assign(InitialBuckets, -1);
  keys_.Clear();
}

int32_t TokenIndex::Lookup(std::string_view text, uint32_t hash) const {
  const size_t mask = table_.size() - 1;
  for (size_t bucket = hash & mask;; bucket = (bucket + 1) & mask) {
    const int32_t number = table_[bucket];
    if (number < 0) return -1;
    const Node& node = nodes_[static_cast<size_t>(number)];
    if (node.hash == hash && node.length == text.size() &&
        std::memcmp(node.key, text.data(), text.size()) == 0) {
      return number;
    }
  }
}

void TokenIndex::Link(int32_t number) {
  const size_t mask = table_.size() - 1;
  size_t bucket = nodes_[static_cast<size_t>(number)].hash & mask;
  while (table_[bucket] >= 0) bucket = (bucket + 1) & mask;
  table_[bucket] = number;
}

void TokenIndex::Grow() { Rehash(table_.size() * 2); }

void TokenIndex::Rehash(size_t buckets) {
  table_.assign(buckets, -1);
  for (size_t number = 0; number < nodes_.size(); ++number) {
    if (nodes_[number].key != nullptr) Link(static_cast<int32_t>(number));
  }
}

int IndexCompare(const char* key, std::string_view text) {
  if (key == nullptr) return -1;
  const int order = std::string_view(key).compare(text);
  return (order > 0) - (order < 0);
}

void IndexInitRoot(TokenIndex& root) {
  root.Clear();
  TokenIndex::Node& sentinel = root.nodes_[0];
  sentinel.key = root.keys_.Store(RootKey);
  sentinel.length = static_cast<uint32_t>(RootKey.size());
  sentinel.hash = TokenHash(RootKey);
  root.Link(0);
}

IndexPlace IndexFindOrInsert(TokenIndex& root, std::string_view text) {
  return IndexFindOrInsert(root, text, TokenHash(text));
}

IndexPlace IndexFindOrInsert(TokenIndex& root, std::string_view text, uint32_t hash) {
  const int32_t found = root.Lookup(text, hash);
  if (found >= 0) {
    TokenIndex::Node& node = root.nodes_[static_cast<size_t>(found)];
    return IndexPlace{&node.slot, node.key};
  }
  try {
    // Keep the table at most half full so probes stay short.
    if ((root.nodes_.size() + 1) * 2 > root.table_.size()) root.Grow();
    const char* key = root.keys_.Store(text);
    root.nodes_.push_back(TokenIndex::Node{key, static_cast<uint32_t>(text.size()), hash, -1});
  } catch (const std::bad_alloc&) {
    return IndexPlace{nullptr, nullptr};
  }
  const int32_t number = static_cast<int32_t>(root.nodes_.size() - 1);
  root.Link(number);
  TokenIndex::Node& node = root.nodes_.back();
  return IndexPlace{&node.slot, node.key};
}

void IndexReserve(TokenIndex& root, size_t nodes) {
  nodes = std::min(nodes, root.nodes_.capacity());
  // As full as IndexFindOrInsert lets the table get: at most half.
  size_t buckets = root.table_.size();
  while (buckets < 2 * nodes) buckets *= 2;
  if (buckets == root.table_.size()) return;
  try {
    root.Rehash(buckets);
  } catch (const std::bad_alloc&) {
    // assign left the table as it was.
  }
}

int32_t IndexFind(const TokenIndex& root, std::string_view text) {
  return IndexFind(root, text, TokenHash(text));
}

int32_t IndexFind(const TokenIndex& root, std::string_view text, uint32_t hash) {
  const int32_t found = root.Lookup(text, hash);
  return found < 0 ? -1 : root.nodes_[static_cast<size_t>(found)].slot;
}

void IndexListing(const TokenIndex& root, OutputSink& out) {
  const auto& nodes = root.nodes_;
  const bool rootHasKey = nodes[0].key != nullptr;

  // The keyed nodes in key order. Node numbers are the order of arrival, so
  // the tree of sequential inserts is the Cartesian tree of this sequence with
  // the smallest node number on top. A root without key compares smaller than
  // every text, so all other nodes hang in its right subtree.
  //
  // The sort reads each key once, in the nodes' order, and the walk below
  // reads everything it prints from the sorted array, whose positions it
  // visits with far more locality than the nodes' order of arrival would give.
  SortKeys keys;
  keys.reserve(nodes.size());
  for (size_t number = rootHasKey ? 0 : 1; number < nodes.size(); ++number) {
    const TokenIndex::Node& node = nodes[number];
    keys.push_back(SortKey{PackPrefix(node.key, node.length), node.key, node.length,
                           static_cast<int32_t>(number)});
  }
  SortByText(keys);

  // Cartesian tree by arrival, built with a stack in one pass; children are
  // positions in `keys`.
  struct Children {
    int32_t left = -1;
    int32_t right = -1;
  };
  const size_t count = keys.size();
  std::vector<Children, LargeAllocator<Children>> children(count);
  std::vector<int32_t, LargeAllocator<int32_t>> spine;
  for (size_t position = 0; position < count; ++position) {
    int32_t last = -1;
    while (!spine.empty() &&
           keys[static_cast<size_t>(spine.back())].number > keys[position].number) {
      last = spine.back();
      spine.pop_back();
    }
    children[position].left = last;
    if (!spine.empty()) {
      children[static_cast<size_t>(spine.back())].right = static_cast<int32_t>(position);
    }
    spine.push_back(static_cast<int32_t>(position));
  }

  ListingBuffer listing(out);
  if (!rootHasKey) listing.AddElement(nullptr, 0);
  // Pre-order walk with an explicit stack: node, left subtree, right subtree.
  // The left child is printed next, so its text is asked for now.
  std::vector<int32_t, LargeAllocator<int32_t>> pending;
  if (!spine.empty()) pending.push_back(spine.front());
  while (!pending.empty()) {
    const size_t position = static_cast<size_t>(pending.back());
    const SortKey& node = keys[position];
    const Children& next = children[position];
    pending.pop_back();
    if (next.right >= 0) pending.push_back(next.right);
    if (next.left >= 0) {
      pending.push_back(next.left);
      __builtin_prefetch(keys[static_cast<size_t>(next.left)].key);
    }
    listing.AddElement(node.key, node.length);
  }
  listing.Flush();
}

size_t IndexListingBytes(const TokenIndex& root) {
  size_t bytes = 0;
  for (const TokenIndex::Node& node : root.nodes_) {
    bytes += ElementPrefix.size() + (node.key != nullptr ? node.length : NullKeyText.size()) + 1;
  }
  return bytes;
}

void IndexFree(TokenIndex& root) { root.Clear(); }

void IndexRelease(TokenIndex& root, OutputSink& out) {
  IndexListing(root, out);
  IndexFree(root);
}

}  // namespace brenwick
