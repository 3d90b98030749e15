#include "operations/dictionary_update.h"

#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "operations/operation_context.h"
#include "platform/output_sink.h"
#include "platform/path_status.h"

namespace brenwick {

bool OpenDictionaryForUpdate(TokenDictionary& dictionary, const char* path, const char* command,
                             const OperationContext& context) {
  if (SetDictionaryPath(dictionary, path, context.out) != 1) return false;
  if (OpenDictionary(dictionary, path, context.store, context.out) != 1 &&
      StatusOfPath(path) != PathStatus::Missing) {
    context.out.Print("%s abandoned: %s exists but could not be loaded; it is left unchanged.\n",
                      command, path);
    return false;
  }
  return true;
}

}  // namespace brenwick
