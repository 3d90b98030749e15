#include "operations/dictionary_update.h"

#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "operations/operation_context.h"
#include "platform/output_sink.h"

namespace brenwick {

bool OpenDictionaryForUpdate(TokenDictionary& dictionary, const char* path, const char* command,
                             const OperationContext& context) {
  if (SetDictionaryPath(dictionary, path, context.out) != 1) return false;
  OpenDictionary(dictionary, path, context.store, context.out);
  if (!dictionary.loadedInPart) return true;
  if (dictionary.loadOverflowReported) {
    context.out.Print("%s abandoned: %s holds more than %ld tokens; it is left unchanged.\n",
                      command, path, static_cast<long>(DictionaryCapacity));
  } else {
    context.out.Print("%s abandoned: %s exists but could not be loaded; it is left unchanged.\n",
                      command, path);
  }
  return false;
}

void SaveAndReleaseDictionary(TokenDictionary& dictionary, const OperationContext& context) {
  const DictionaryContext forDictionary = context.ForDictionary();
  SaveDictionary(dictionary, forDictionary);
  ReleaseDictionary(dictionary, forDictionary);
}

}  // namespace brenwick
