#include "dictionary/entry_table.h"

#include <cstdlib>
#include <new>
#include <type_traits>

namespace brenwick {

// calloc creates the entries (an array of an aggregate with a trivial
// destructor is an implicit-lifetime type) with every byte zero, which is
// the empty entry: null text, zero counts, not in use.
static_assert(std::is_aggregate_v<TokenEntry> && std::is_trivially_destructible_v<TokenEntry>);

EntryTable::EntryTable()
    : entries_(static_cast<TokenEntry*>(std::calloc(DictionaryCapacity, sizeof(TokenEntry)))) {
  if (!entries_) throw std::bad_alloc();
}

void EntryTable::Release::operator()(TokenEntry* entries) const { std::free(entries); }

}  // namespace brenwick
