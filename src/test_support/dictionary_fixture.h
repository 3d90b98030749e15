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

// A new, empty dictionary; on the heap, as the table is large.
inline std::unique_ptr<TokenDictionary> NewDictionary() {
  auto dictionary = std::make_unique<TokenDictionary>();
  ResetDictionary(*dictionary);
  return dictionary;
}

class DictionaryFixture {
 public:
  TokenDictionary& dictionary() { return *dictionary_; }
  DictionaryContext context() { return {store, settings, out}; }

  FilterSettings settings;
  MemoryDictionaryStore store;
  StringSink out;

 private:
  std::unique_ptr<TokenDictionary> dictionary_ = NewDictionary();
};

}  // namespace brenwick::testing_support
