// Where a dictionary is kept between runs, as the dictionary's own operations
// see it. The dictionary knows no file: the cleanse and the save before a
// release in training mode go through this interface, which storage
// implements (and tests implement in memory).
#pragma once

namespace brenwick {

class OutputSink;
struct FilterSettings;
struct TokenDictionary;

class DictionaryStore {
 public:
  virtual ~DictionaryStore() = default;

  // Makes dictionary the one at path: sets its path, empties it, loads what
  // is stored there and marks it loaded, printing the load's lines. Returns 1
  // when it was loaded, 0 when the path was refused or the load failed (the
  // dictionary then holds what was read, usually nothing).
  virtual int Open(TokenDictionary& dictionary, const char* path, OutputSink& out) = 0;

  // Stores dictionary at its own path. Returns 1 when stored; 0 when not,
  // after printing one line that says why (what was stored before stays).
  virtual int Save(TokenDictionary& dictionary, OutputSink& out) = 0;
};

// What the dictionary's operations need from outside of it: where it is
// kept, the settings of the run and where they report.
struct DictionaryContext {
  DictionaryStore& store;
  const FilterSettings& settings;
  OutputSink& out;
};

}  // namespace brenwick
