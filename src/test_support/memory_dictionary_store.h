// Test support: a dictionary store in memory. A save keeps a copy of the
// dictionary (its message counts and in-use entries, in slot order) under its
// path; a load reads that copy back, or leaves the dictionary empty when
// nothing is kept there. It prints nothing but one line for a save it is told
// to fail.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dictionary/dictionary_store.h"

namespace brenwick::testing_support {

struct StoredEntry {
  std::string text;
  int32_t spamCount = 0;
  int32_t hamCount = 0;
  bool operator==(const StoredEntry&) const = default;
};

struct StoredDictionary {
  int32_t spamMessages = 0;
  int32_t hamMessages = 0;
  std::vector<StoredEntry> entries;
};

class MemoryDictionaryStore : public DictionaryStore {
 public:
  int Load(TokenDictionary& dictionary, OutputSink& out) override;
  int Save(TokenDictionary& dictionary, OutputSink& out) override;
  PathStatus StatusOf(const char* path) override {
    return Stored(path) != nullptr ? PathStatus::Present : PathStatus::Missing;
  }

  // What is kept under path; null when nothing is.
  const StoredDictionary* Stored(const std::string& path) const;
  void Store(const std::string& path, StoredDictionary dictionary);
  // Saves fail (and say so) while set.
  void FailSaves(bool fail) { failSaves_ = fail; }
  // Loads of what is kept fail (silently, reading nothing) while set.
  void FailLoads(bool fail) { failLoads_ = fail; }
  int32_t Saves() const { return saves_; }

 private:
  std::map<std::string, StoredDictionary> kept_;
  bool failSaves_ = false;
  bool failLoads_ = false;
  int32_t saves_ = 0;
};

}  // namespace brenwick::testing_support
