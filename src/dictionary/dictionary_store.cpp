/*
 * Opens, saves and closes a dictionary through the store interface. Opening records in
 * loadedInPart whether stored content was left out, and SaveDictionary checks that flag before it
 * calls the store.
 */
#include "dictionary/dictionary_store.h"

#include "dictionary/token_dictionary.h"
#include "platform/output_sink.h"

namespace brenwick {

int OpenDictionary(TokenDictionary& dictionary, const char* path, DictionaryStore& store,
                   OutputSink& out) {
  out.PrintText("Loading Dictionary...\n");
  const bool pathTaken = SetDictionaryPath(dictionary, path, out) == 1;
  // Must come before the load: it clears loadOverflowReported, which is read below and could
  // otherwise carry over from an earlier opening.
  InitDictionary(dictionary);
  const int loaded = pathTaken ? store.Load(dictionary, out) : 0;
  out.PrintText("Dictionary Loaded.\n");
  dictionary.loaded = true;
  // A missing file does not count as partial, so a new dictionary can still be saved there.
  dictionary.loadedInPart =
      dictionary.loadOverflowReported ||
      (pathTaken && loaded != 1 && store.StatusOf(path) != PathStatus::Missing);
  return loaded;
}

int SaveDictionary(TokenDictionary& dictionary, const DictionaryContext& context) {
  if (dictionary.loadedInPart) {
    context.out.Print("Dictionary not saved: %s was loaded only in part; it is left unchanged.\n",
                      dictionary.path);
    return 0;
  }
  return context.store.Save(dictionary, context.out);
}

int CloseDictionary(TokenDictionary& dictionary, const DictionaryContext& context) {
  dictionary.loaded = false;
  ReleaseDictionary(dictionary, context);
  return 1;
}

}  // namespace brenwick
