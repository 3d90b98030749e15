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

// The storage a path selects.
enum class DictionaryStorage { Xml, RemoteService, Text };
DictionaryStorage StorageOfPath(const char* path);

// Copies path into the dictionary's path. A path that does not fit (PathSize
// bytes or more) is refused with one line saying so, and the dictionary's
// path becomes empty, so that no save can reach a stale file. Every command
// that takes a dictionary path goes through here. Returns 1 when copied.
int SetDictionaryPath(TokenDictionary& dictionary, const char* path);

// InitDictionary, then the load the dictionary's path selects. Returns 1 when
// the dictionary was loaded (a remote session always is), 0 when the selected
// file loader failed; the dictionary then holds what was read, usually nothing.
int LoadDictionary(TokenDictionary& dictionary);

// The save the dictionary's path selects. Returns 1 when it was saved (a
// remote session stores nothing and counts as saved), 0 when the selected file
// saver failed and said so; the file then keeps its former content.
int SaveDictionary(TokenDictionary& dictionary);

// Makes the dictionary the one at path and marks it loaded, also when the
// load failed or the path was refused (it then stays empty), between the
// lines "Loading Dictionary..." and "Dictionary Loaded.". Returns the result
// of LoadDictionary, 0 for a refused path.
int OpenDictionary(TokenDictionary& dictionary, const char* path);
// The same for the process-wide dictionary.
int OpenDictionary(const char* path);

// Clears the loaded mark and releases the process-wide dictionary. Returns 1.
int CloseDictionary();

}  // namespace brenwick
