#include "dictionary/entry_table.h"

#include <new>
#include <type_traits>

#include "platform/large_memory.h"

namespace brenwick {

// Large memory comes zero-filled, which makes the entries (an array of an
// aggregate with a trivial destructor is an implicit-lifetime type) empty:
// null text, zero counts, not in use.
static_assert(std::is_aggregate_v<TokenEntry> && std::is_trivially_destructible_v<TokenEntry>);

constexpr size_t TableBytes = sizeof(TokenEntry) * DictionaryCapacity;

EntryTable::EntryTable() : entries_(static_cast<TokenEntry*>(AllocateLarge(TableBytes))) {
  if (!entries_) throw std::bad_alloc();
}

void EntryTable::Release::operator()(TokenEntry* entries) const { FreeLarge(entries, TableBytes); }

}  // namespace brenwick
