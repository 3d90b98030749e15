// Shrinking a full dictionary so that more tokens fit: a purge, then a save,
// a release and a reload, which compacts the table.
#pragma once

namespace brenwick {

struct DictionaryContext;
struct TokenDictionary;

// Unless cleanseCount has reached the cleanse limit (then nothing happens and
// nothing is printed): prints "Clensing Dictionary", counts the cleanse,
// purges, saves the dictionary to its own path, releases it and opens it again
// from that path, all through the context's store and settings. When the save
// fails (its line printed), the dictionary is kept in memory as it is instead,
// so that the file's older content is not loaded over it; the table then stays
// as full as it was. Returns 1; callers learn the outcome from slotsUsed.
int CleanseDictionary(TokenDictionary& dictionary, const DictionaryContext& context);

}  // namespace brenwick
