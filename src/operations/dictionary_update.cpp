/*
 * Brackets a command that rewrites a dictionary file: a partial load stops it at the start, and
 * saving comes before releasing at the end. With read-ahead on, a second thread composes the
 * release listing while the calling thread saves. The two meet at a join, after which the listing
 * is handed to the release.
 */
#include "operations/dictionary_update.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "operations/operation_context.h"
#include "platform/output_sink.h"

namespace brenwick {

bool OpenDictionaryForUpdate(TokenDictionary& dictionary, const char* path, const char* command,
                             const OperationContext& context) {
  if (SetDictionaryPath(dictionary, path, context.out) != 1) return false;
  OpenDictionary(dictionary, path, context.store, context.out);
  // The decision rests on this flag alone; the overflow flag below only chooses the wording of the
  // refusal.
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
  if (context.readAhead == ReadAhead::Off) {
    SaveDictionary(dictionary, forDictionary);
    ReleaseDictionary(dictionary, forDictionary);
    return;
  }
  // Speed device 21 (bench/SPEED_DEVICES.md): without it -p 200k text 1.07-1.09x wall.
  std::optional<ComposedListing> listing;
  {
    // Until the join, only this thread touches listing. An exception leaving the lambda would end
    // the program.
    std::thread composer([&] {
      // Short of memory, or should the listing outgrow its measure, the
      // release lists the index itself.
      try {
        listing = ComposeReleaseListing(dictionary);
      } catch (const std::bad_alloc&) {
      } catch (const std::length_error&) {
      }
    });
    // Joins on every way out of the block, also when the save throws: destroying a std::thread
    // that is still joinable ends the program.
    struct Joined {
      std::thread& thread;
      ~Joined() { thread.join(); }
    } joined{composer};
    SaveDictionary(dictionary, forDictionary);
  }
  if (listing) {
    ReleaseDictionary(dictionary, forDictionary, *listing);
  } else {
    ReleaseDictionary(dictionary, forDictionary);
  }
}

}  // namespace brenwick
