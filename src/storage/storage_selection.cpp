#include "storage/storage_selection.h"

#include <cstring>

#include "dictionary/token_dictionary.h"
#include "platform/console.h"

namespace brenwick {

int32_t dictionaryLoaded = 0;

int LoadDictionary(TokenDictionary& dictionary) {
  InitDictionary(dictionary);
  // The dictionary file formats have not landed yet: every load is empty.
  return 1;
}

int SaveDictionary(TokenDictionary&) {
  // The dictionary file formats have not landed yet: nothing is written.
  return 1;
}

int OpenDictionary(const char* path) {
  TokenDictionary& dictionary = Dictionary();
  PrintText("Loading Dictionary...\n");
  std::strncpy(dictionary.path, path, sizeof dictionary.path - 1);
  dictionary.path[sizeof dictionary.path - 1] = '\0';
  LoadDictionary(dictionary);
  PrintText("Dictionary Loaded.\n");
  dictionaryLoaded = 1;
  return 1;
}

int CloseDictionary() {
  dictionaryLoaded = 0;
  return ReleaseDictionary(Dictionary());
}

}  // namespace brenwick
