#include "dictionary/cleanse.h"

#include "dictionary/purge.h"
#include "dictionary/token_dictionary.h"
#include "platform/console.h"
#include "settings/filter_settings.h"
#include "storage/storage_selection.h"

namespace brenwick {

int CleanseDictionary(TokenDictionary& dictionary) {
  if (dictionary.cleanseCount >= Settings().cleanseLimit) return 1;
  PrintText("Clensing Dictionary\n");
  ++dictionary.cleanseCount;
  PurgeDictionary(dictionary);
  if (SaveDictionary(dictionary) != 1) return 1;
  ReleaseDictionary(dictionary);
  OpenDictionary(dictionary, dictionary.path);
  return 1;
}

}  // namespace brenwick
