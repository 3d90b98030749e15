#include "filter/filter_dictionary.h"

#include <cstdint>

#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "operations/load_failure.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "storage/storage_selection.h"

namespace brenwick {

FilterDictionaryLoad LoadFilterDictionary(const char* path, const Registry& registry,
                                          FileSystem& files) {
  FilterDictionaryLoad result;
  // The loaders say only "Loading Dictionary Failed." of a file they cannot
  // open: the system's reason is asked for first.
  {
    SystemError error;
    int64_t size = -1;
    if (!files.OpenForReading(path, &size, error)) {
      result.failure = error.text;
      return result;
    }
  }
  SystemClock clock;
  SystemEventLog eventLog;
  FileDictionaryStore store(registry, eventLog, clock, files);
  StringSink loadText;
  // The table is large: on the heap.
  auto dictionary = std::make_unique<TokenDictionary>();
  if (OpenDictionary(*dictionary, path, store, loadText) != 1) {
    result.failure = LoadFailureText(loadText.Text());
    return result;
  }
  if (dictionary->slotsUsed == 0) {
    result.failure = "it holds no token";
    return result;
  }
  result.dictionary = std::move(dictionary);
  return result;
}

}  // namespace brenwick
