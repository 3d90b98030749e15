/*
 * Keeps dictionaries in a map by path, so that a save and a later load pass through plain copies.
 * Save gathers the entries in use, and Load feeds them back one by one through AddLoadedEntry.
 * Both return 1 for success and 0 for failure.
 */
#include "test_support/memory_dictionary_store.h"

#include "dictionary/token_dictionary.h"
#include "platform/output_sink.h"

namespace brenwick::testing_support {

int MemoryDictionaryStore::Load(TokenDictionary& dictionary, OutputSink& out) {
  const StoredDictionary* stored = Stored(dictionary.path);
  // Nothing kept counts as success and is checked first, so FailLoads has no effect on a path
  // without a dictionary.
  if (stored == nullptr) return 1;
  if (failLoads_) return 0;
  dictionary.spamMessages = stored->spamMessages;
  dictionary.hamMessages = stored->hamMessages;
  for (const StoredEntry& entry : stored->entries) {
    AddLoadedEntry(dictionary, entry.text.c_str(), static_cast<int32_t>(entry.text.size()),
                   entry.hamCount, entry.spamCount, out);
  }
  return 1;
}

int MemoryDictionaryStore::Save(TokenDictionary& dictionary, OutputSink& out) {
  // Counts attempts, including those told to fail.
  ++saves_;
  if (failSaves_) {
    out.Print("Saving Dictionary Failed: cannot write \"%s\" (test)\n", dictionary.path);
    return 0;
  }
  StoredDictionary stored{dictionary.spamMessages, dictionary.hamMessages, {}};
  for (int32_t slot = 0; slot < dictionary.slotsUsed; ++slot) {
    const TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
    if (entry.inUse != 1 || entry.text == nullptr) continue;
    stored.entries.push_back({entry.text, entry.spamCount, entry.hamCount});
  }
  // Replaces whatever the path held before; nothing is merged.
  kept_[dictionary.path] = std::move(stored);
  return 1;
}

const StoredDictionary* MemoryDictionaryStore::Stored(const std::string& path) const {
  const auto found = kept_.find(path);
  return found == kept_.end() ? nullptr : &found->second;
}

void MemoryDictionaryStore::Store(const std::string& path, StoredDictionary dictionary) {
  kept_[path] = std::move(dictionary);
}

}  // namespace brenwick::testing_support
