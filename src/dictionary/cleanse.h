// Shrinking a dictionary so that more tokens fit.
#pragma once

namespace brenwick {

struct TokenDictionary;

// Purges, saves, releases and reloads the dictionary from its own path, unless
// the cleanse limit of the current training walk is reached. Returns 1.
int CleanseDictionary(TokenDictionary& dictionary);

}  // namespace brenwick
