#include "operations/prune.h"

#include "dictionary/cleanse.h"
#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "operations/dictionary_update.h"
#include "operations/operation_context.h"

namespace brenwick {

int PruneDictionary(TokenDictionary& dictionary, const char* path,
                    const OperationContext& context) {
  dictionary.grouping = WordGrouping{1, 0};
  // A refused file is not released either: in training mode that would save.
  if (!OpenDictionaryForUpdate(dictionary, path, "Prune", context)) return 1;
  const DictionaryContext forDictionary = context.ForDictionary();
  CleanseDictionary(dictionary, forDictionary);
  SaveAndReleaseDictionary(dictionary, context);
  return 1;
}

}  // namespace brenwick
