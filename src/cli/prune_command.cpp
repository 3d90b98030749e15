#include "cli/commands.h"
#include "cli/prune_dictionary.h"
#include "dictionary/cleanse.h"
#include "dictionary/token_dictionary.h"
#include "platform/console.h"
#include "platform/path_status.h"
#include "storage/storage_selection.h"

namespace brenwick {

int PruneDictionary(const char* path) {
  TokenDictionary& dictionary = Dictionary();
  dictionary.groupLimit = 1;
  dictionary.groupCount = 0;
  if (SetDictionaryPath(dictionary, path) != 1) return 1;
  if (OpenDictionary(dictionary, path) != 1 && StatusOfPath(path) != PathStatus::Missing) {
    // Pruning would write the empty dictionary over a file that may hold a
    // good one (unreadable, a folder, damaged XML): leave it alone, and do not
    // release, which would save first in training mode.
    Print("Prune abandoned: %s exists but could not be loaded; it is left unchanged.\n", path);
    return 1;
  }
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
