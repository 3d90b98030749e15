#include "filter/milter_dictionary_load.h"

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

// The lines of a failed load that say what went wrong, on one line: the two
// lines that frame every load and empty lines are left out.
std::string FailureOfLoad(std::string_view text) {
  std::string reason;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line == "Loading Dictionary..." || line == "Dictionary Loaded.") continue;
    reason += reason.empty() ? "" : " ";
    reason += line;
  }
  return reason.empty() ? std::string("the load failed") : reason;
}

}  // namespace

FilterDictionaryLoad LoadFilterDictionary(const char* path, const Registry& registry,
                                          FileSystem& files) {
  FilterDictionaryLoad result;
  // A loader says only "Loading Dictionary Failed." of a file it cannot
  // open; the system's reason is worth more in a log.
  SystemError openError;
  int64_t size = -1;
  if (files.OpenForReading(path, &size, openError) == nullptr) {
    result.failure = openError.text;
    return result;
  }
  SystemClock clock;
  SystemEventLog eventLog;
  FileDictionaryStore store(registry, eventLog, clock, files);
  StringSink loadLines;
  auto dictionary = std::make_unique<TokenDictionary>();  // large: on the heap
  if (OpenDictionary(*dictionary, path, store, loadLines) != 1) {
    result.failure = FailureOfLoad(loadLines.Text());
  } else if (dictionary->slotsUsed == 0) {
    result.failure = "it holds no token";
  } else {
    result.dictionary = std::move(dictionary);
  }
  return result;
}

}  // namespace brenwick
