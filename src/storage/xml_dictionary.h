// The XML dictionary file: an ELEMENTS root holding one ENTRIES element with
// the message counts, which holds one E element per token.
#pragma once

namespace brenwick {

struct TokenDictionary;

// Writes the dictionary to its path. Returns 1 when a document was built and
// saved, 0 when none could be made.
int SaveXmlDictionary(TokenDictionary& dictionary);

// Reads the dictionary at its path into the emptied dictionary. Returns 1 when
// the file was read, 0 when it did not load.
int LoadXmlDictionary(TokenDictionary& dictionary);

}  // namespace brenwick
