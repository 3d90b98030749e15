// Test support: a dictionary together with what its operations need: an
// in-memory store, the default settings (tests change them) and a sink that
// keeps the console text.
#pragma once

#include <memory>

#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "test_support/memory_dictionary_store.h"

namespace brenwick::testing_support {

class DictionaryFixture {
 public:
  DictionaryFixture() : dictionary_(std::make_unique<TokenDictionary>()) {
    ResetDictionary(*dictionary_);
  }

  TokenDictionary& dictionary() { return *dictionary_; }
  DictionaryContext context() { return {store, settings, out}; }

  FilterSettings settings;
  MemoryDictionaryStore store;
  StringSink out;

 private:
  // The table is large: on the heap.
  std::unique_ptr<TokenDictionary> dictionary_;
};

}  // namespace brenwick::testing_support
