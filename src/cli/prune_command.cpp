#include "cli/commands.h"
#include "cli/dictionary_update.h"
#include "cli/prune_dictionary.h"
#include "dictionary/cleanse.h"
#include "dictionary/token_dictionary.h"
#include "platform/console.h"
#include "storage/storage_selection.h"

namespace brenwick {

int PruneDictionary(const char* path) {
  TokenDictionary& dictionary = Dictionary();
  dictionary.groupLimit = 1;
  dictionary.groupCount = 0;
  // A refused file is not released either: in training mode that would save.
  if (!OpenDictionaryForUpdate(dictionary, path, "Prune")) return 1;
  CleanseDictionary(dictionary);
  SaveDictionary(dictionary);
  ReleaseDictionary(dictionary);
  return 1;
}

void RunPruneCommand(char** argv) {
  Print("Prune %s \n", argv[2]);
  PruneDictionary(argv[2]);
}

}  // namespace brenwick
