// Pruning: shrinks a dictionary file with the cleanse that training runs when
// the table is full, so that more tokens fit into later training.
#pragma once

namespace brenwick {

struct OperationContext;
struct TokenDictionary;

// Loads the dictionary at path into dictionary, cleanses it (purge, save,
// release, reload), saves it again and releases it. A path that is too long
// is refused, and a file that exists but could not be loaded is left as it
// was, with a line saying so; a file that does not exist becomes an empty
// dictionary. Returns 1.
int PruneDictionary(TokenDictionary& dictionary, const char* path, const OperationContext& context);

}  // namespace brenwick
