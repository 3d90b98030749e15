/*
 * Lets a command go on if its dictionary loaded or nothing exists at the path, and stops it
 * otherwise, so that an unreadable file is not saved over.
 */
#include "cli/dictionary_update.h"

#include "dictionary/token_dictionary.h"
#include "platform/console.h"
#include "platform/path_status.h"
#include "storage/storage_selection.h"

namespace brenwick {

bool OpenDictionaryForUpdate(TokenDictionary& dictionary, const char* path, const char* command) {
  if (SetDictionaryPath(dictionary, path) != 1) return false;
  // The path is examined only after a failed load.
  if (OpenDictionary(dictionary, path) != 1 && StatusOfPath(path) != PathStatus::Missing) {
    Print("%s abandoned: %s exists but could not be loaded; it is left unchanged.\n", command,
          path);
    return false;
  }
  return true;
}

}  // namespace brenwick
