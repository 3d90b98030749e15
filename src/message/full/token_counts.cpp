/*
 * Counts distinct tokens with a hash table over two growing stores: the tokens' bytes lie end to
 * end in arena_, and entries_ records where each one lies, its hash and its count. Add makes room,
 * probes, then raises a count or appends an entry. The text that At returns points into arena_, so
 * a later Add or Clear may invalidate it.
 */
#include "message/full/token_counts.h"

#include <algorithm>
#include <cstring>

#include "message/token_hash.h"

namespace brenwick {
namespace {

constexpr size_t InitialSlots = 1024;

}  // namespace

void TokenCounts::Clear() {
  entries_.clear();
  occurrences_ = 0;
  arena_.clear();
  // Emptying the slots costs their number: after a message of many tokens
  // they go back to the size most messages need.
  if (slots_.size() > InitialSlots) {
    slots_.assign(InitialSlots, 0);
  } else {
    std::fill(slots_.begin(), slots_.end(), 0);
  }
}

TokenCounts::Token TokenCounts::At(int32_t index) const {
  const Entry& entry = entries_[static_cast<size_t>(index)];
  return {TextOf(entry), entry.hash, entry.occurrences};
}

// Needs a table that is not empty and has a free slot, or the probing would not end; Add grows the
// table first to ensure this.
size_t TokenCounts::SlotOf(std::string_view text, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  size_t slot = hash & mask;
  while (slots_[slot] != 0) {
    const Entry& entry = entries_[static_cast<size_t>(slots_[slot] - 1)];
    if (entry.hash == hash && TextOf(entry) == text) return slot;
    slot = (slot + 1) & mask;
  }
  return slot;
}

void TokenCounts::Grow() {
  slots_.assign(std::max(InitialSlots, slots_.size() * 2), 0);
  const size_t mask = slots_.size() - 1;
  // The entries are distinct, so each needs only a free slot, with no comparison of texts.
  for (size_t i = 0; i < entries_.size(); ++i) {
    size_t slot = entries_[i].hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<int32_t>(i + 1);
  }
}

bool TokenCounts::Add(std::string_view prefix, std::string_view word) {
  const size_t length = prefix.size() + word.size();
  if (length == 0 || length > FullTokenMaxBytes) return false;
  // Joined only when there is a prefix: most tokens have none.
  char joined[FullTokenMaxBytes];
  std::string_view text = word;
  if (!prefix.empty()) {
    std::memcpy(joined, prefix.data(), prefix.size());
    if (!word.empty()) std::memcpy(joined + prefix.size(), word.data(), word.size());
    text = std::string_view(joined, length);
  }
  const uint32_t hash = TokenHash(text);

  // With 1024 slots the 512th entry still fits; the next Add doubles them. This comes before
  // SlotOf because growing moves the slots.
  if (slots_.size() < 2 * (entries_.size() + 1)) Grow();
  const size_t slot = SlotOf(text, hash);
  if (slots_[slot] != 0) {
    ++entries_[static_cast<size_t>(slots_[slot] - 1)].occurrences;
    ++occurrences_;
    return true;
  }
  // Checked after the lookup, so tokens already listed are still counted when the list is full.
  if (Count() >= FullTokenCapacity) return false;
  ++occurrences_;
  // The offset is the arena's size before the text is appended.
  entries_.push_back(
      {static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(length), hash, 1});
  arena_.append(text);
  slots_[slot] = Count();
  return true;
}

int32_t TokenCounts::OccurrencesOf(std::string_view text) const {
  if (slots_.empty()) return 0;
  const int32_t number = slots_[SlotOf(text, TokenHash(text))];
  return number == 0 ? 0 : entries_[static_cast<size_t>(number - 1)].occurrences;
}

}  // namespace brenwick
