#include "filter/filter_dictionary.h"

#include <cstdint>
#include <string_view>

#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "storage/storage_selection.h"

namespace brenwick {
namespace {

// The load's lines that say what went wrong, joined into one: every line but
// the empty ones and those that frame every load ("Loading Dictionary...",
// the XML load's "Loading Dictionary..", "Dictionary Loaded.").
std::string LoadFailureText(std::string_view loadText) {
  std::string joined;
  while (!loadText.empty()) {
    const size_t lf = loadText.find('\n');
    std::string_view line = loadText.substr(0, lf);
    loadText.remove_prefix(lf == std::string_view::npos ? loadText.size() : lf + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line.starts_with("Loading Dictionary..") || line == "Dictionary Loaded.") {
      continue;
    }
    // A line that ends in a colon ("Error:") introduces the next one.
    if (!joined.empty()) joined += joined.back() == ':' ? " " : "; ";
    joined += line;
  }
  return joined.empty() ? "the load failed" : joined;
}

}  // namespace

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
