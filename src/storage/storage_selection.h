// Where a dictionary lives is decided by its path alone: ".XML" anywhere in it
// (any case) selects the XML file, otherwise "HTTP://" the remote service
// session, otherwise the text file. Commands take hold of a dictionary with
// FileDictionaryStore::Open and let it go with CloseDictionary.
#pragma once

#include <cstdint>

#include "dictionary/dictionary_store.h"
#include "storage/xml_document_service.h"

namespace brenwick {

class Clock;
class OutputSink;
struct TokenDictionary;

// The storage a path selects.
enum class DictionaryStorage { Xml, RemoteService, Text };
DictionaryStorage StorageOfPath(const char* path);

// The dictionary store of the program: files (text or XML) and the remote
// session, chosen by the dictionary's path.
class FileDictionaryStore : public DictionaryStore {
 public:
  // XML documents are made by xml; load times are read from clock, which
  // must outlive the store.
  FileDictionaryStore(XmlDocumentService xml, Clock& clock) : xml_(xml), clock_(clock) {}

  // Prints "Loading Dictionary...", sets the path (or refuses it, leaving the
  // dictionary empty), empties the dictionary and runs the load the path
  // selects, prints "Dictionary Loaded." and marks the dictionary loaded, also
  // when the load failed. Returns 1 when loaded (a remote session always is),
  // 0 when the path was refused or the selected file loader failed.
  int Open(TokenDictionary& dictionary, const char* path, OutputSink& out) override;

  // The save the dictionary's path selects. Returns 1 when it was saved (a
  // remote session stores nothing and counts as saved), 0 when the selected
  // file saver failed and said so; the file then keeps its former content.
  int Save(TokenDictionary& dictionary, OutputSink& out) override;

 private:
  // InitDictionary, then the load the dictionary's path selects.
  int Load(TokenDictionary& dictionary, OutputSink& out);

  XmlDocumentService xml_;
  Clock& clock_;
};

// Clears the loaded mark and releases the dictionary (saving it first in
// training mode). Returns 1.
int CloseDictionary(TokenDictionary& dictionary, const DictionaryContext& context);

}  // namespace brenwick
