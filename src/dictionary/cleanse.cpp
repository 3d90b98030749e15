/*
 * Makes room in a dictionary by purging it and passing it through its own file, a limited number
 * of times.
 */
#include "dictionary/cleanse.h"

#include "dictionary/dictionary_store.h"
#include "dictionary/purge.h"
#include "dictionary/token_dictionary.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"

namespace brenwick {

int CleanseDictionary(TokenDictionary& dictionary, const DictionaryContext& context) {
  if (dictionary.cleanseCount >= context.settings.cleanseLimit) return 1;
  context.out.PrintText("Clensing Dictionary\n");
  // Counted before the save, so an attempt whose save fails uses up one of the limit too.
  ++dictionary.cleanseCount;
  PurgeDictionary(dictionary, context.settings, context.out);
  if (SaveDictionary(dictionary, context) != 1) return 1;
  ReleaseDictionary(dictionary, context);
  OpenDictionary(dictionary, dictionary.path, context.store, context.out);
  return 1;
}

}  // namespace brenwick
