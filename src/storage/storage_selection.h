// Where a dictionary lives is decided by its path alone: ".XML" anywhere in it
// (any case) selects the XML file, otherwise "HTTP://" the remote service
// session, otherwise the text file. Commands take hold of a dictionary with
// OpenDictionary and let it go with CloseDictionary.
#pragma once

#include <cstdint>

namespace brenwick {

struct TokenDictionary;

// 1 from OpenDictionary until CloseDictionary.
extern int32_t dictionaryLoaded;

// InitDictionary, then the load the dictionary's path selects. Returns 1.
int LoadDictionary(TokenDictionary& dictionary);

// The save the dictionary's path selects. Returns 1.
int SaveDictionary(TokenDictionary& dictionary);

// Makes the process-wide dictionary the one at path and marks it loaded, also
// when the load failed (it then stays empty). Returns 1.
int OpenDictionary(const char* path);

// Clears the loaded mark and releases the dictionary. Returns 1.
int CloseDictionary();

}  // namespace brenwick
