// One dictionary in memory with everything its operations need, for the
// operations' tests: its settings, store, clock, console and files.
#pragma once

#include <memory>
#include <string>

#include "dictionary/token_dictionary.h"
#include "operations/operation_context.h"
#include "operations/scoring.h"
#include "operations/training.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "test_support/manual_clock.h"
#include "test_support/memory_dictionary_store.h"

namespace brenwick::testing_support {

struct DictionaryRun {
  explicit DictionaryRun(FilterSettings runSettings) : settings(runSettings) {}

  OperationContext Context() { return {store, settings, clock, out, files}; }
  // Creates "dict.txt" in the store from the two folders, as -c does.
  void Create(const std::string& spam, const std::string& ham) {
    CreateDictionary(*dictionary, spam.c_str(), ham.c_str(), "dict.txt", Context());
  }
  void Open() { OpenDictionary(*dictionary, "dict.txt", store, out); }
  // The result text of scoring the file at path, as -s gives it.
  std::string Score(const std::string& path) {
    char result[ResultTextSize];
    ScoreMessage(*dictionary, path.c_str(), result, sizeof result, Context());
    return result;
  }

  FilterSettings settings;
  MemoryDictionaryStore store;
  ManualClock clock;
  SystemFileSystem files;
  StringSink out;
  std::unique_ptr<TokenDictionary> dictionary = std::make_unique<TokenDictionary>();
};

}  // namespace brenwick::testing_support
