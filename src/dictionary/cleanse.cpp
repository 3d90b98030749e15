#include "dictionary/cleanse.h"

#include "dictionary/token_dictionary.h"

namespace brenwick {

int CleanseDictionary(TokenDictionary&) {
  // Pruning has not landed yet: a full table stays full.
  return 1;
}

}  // namespace brenwick
