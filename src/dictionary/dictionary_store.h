// Where a dictionary is kept between runs, as the dictionary's own operations
// see it. The dictionary knows no file: opening it, the cleanse and the save
// before a release in training mode go through this interface, which storage
// implements (and tests implement in memory).
#pragma once

#include "platform/path_status.h"

namespace brenwick {

class OutputSink;
struct FilterSettings;
struct TokenDictionary;

class DictionaryStore {
 public:
  virtual ~DictionaryStore() = default;

  // Loads what is stored at the dictionary's path into the dictionary, which
  // the caller has emptied, printing the load's own lines. Returns 1 when it
  // was loaded, 0 when the load failed (the dictionary then holds what was
  // read, usually nothing).
  virtual int Load(TokenDictionary& dictionary, OutputSink& out) = 0;

  // Stores dictionary at its own path. Returns 1 when stored; 0 when not,
  // after printing one line that says why (what was stored before stays).
  virtual int Save(TokenDictionary& dictionary, OutputSink& out) = 0;

  // Whether anything is stored at path (a failed load of something stored
  // leaves the dictionary loaded only in part).
  virtual PathStatus StatusOf(const char* path) = 0;
};

// What the dictionary's operations need from outside of it: where it is
// kept, the settings of the run and where they report.
struct DictionaryContext {
  DictionaryStore& store;
  const FilterSettings& settings;
  OutputSink& out;
};

// Makes dictionary the one at path, between the lines "Loading Dictionary..."
// and "Dictionary Loaded.": sets its path (or refuses it, see
// SetDictionaryPath), empties it, loads it from store, and marks it loaded,
// also when the load failed or the path was refused (it then stays empty).
// A load that failed on a file that exists, or left tokens out, marks the
// dictionary loaded in part. Returns the load's result, 0 for a refused path.
int OpenDictionary(TokenDictionary& dictionary, const char* path, DictionaryStore& store,
                   OutputSink& out);

// Saves the dictionary through the context's store, unless it was loaded
// only in part: then one line says so and what is stored stays as it is.
// Returns the store's result, 0 when it did not save.
int SaveDictionary(TokenDictionary& dictionary, const DictionaryContext& context);

// Clears the loaded mark and releases the dictionary (saving it first in
// training mode). Returns 1.
int CloseDictionary(TokenDictionary& dictionary, const DictionaryContext& context);

}  // namespace brenwick
