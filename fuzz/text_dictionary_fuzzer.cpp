// The text dictionary reader on arbitrary bytes: nothing may crash or read
// undefined memory, and whatever it reads must survive a save and a reload
// unchanged (reading, entries, counts, order and the saved bytes).
//
//   build/fuzz/fuzz/text_dictionary_fuzzer -max_len=4096 fuzz/corpus/text_dictionary
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/token_dictionary.h"
#include "message/message_reading.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "registry/registry.h"
#include "settings/filter_settings.h"
#include "storage/storage_selection.h"
#include "storage/text_dictionary.h"
#include "test_support/memory_file.h"
#include "text/line_reader.h"

namespace {

using brenwick::TokenDictionary;

struct Snapshot {
  int32_t spamMessages = 0;
  int32_t hamMessages = 0;
  brenwick::MessageReading reading = brenwick::MessageReading::Specified;
  std::vector<std::string> texts;
  std::vector<int32_t> counts;

  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const TokenDictionary& dictionary) {
  Snapshot snapshot{dictionary.spamMessages, dictionary.hamMessages, dictionary.reading, {}, {}};
  for (int32_t slot = 0; slot < dictionary.slotsUsed; ++slot) {
    const brenwick::TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
    snapshot.texts.emplace_back(entry.text);
    snapshot.counts.push_back(entry.spamCount);
    snapshot.counts.push_back(entry.hamCount);
  }
  return snapshot;
}

// Reads bytes into the emptied dictionary.
brenwick::NullSink quiet;

// Frees the dictionary's texts and index.
void Release(TokenDictionary& dictionary) {
  brenwick::SystemClock clock;
  brenwick::CapturedEventLog events;
  const brenwick::MachineRegistry registry;  // never read: nothing is saved
  brenwick::SystemFileSystem files;
  brenwick::FileDictionaryStore store(registry, events, clock, files);
  const brenwick::FilterSettings settings;
  brenwick::ReleaseDictionary(dictionary, {store, settings, quiet});
}

void Read(TokenDictionary& dictionary, const void* bytes, size_t size) {
  brenwick::InitDictionary(dictionary);
  brenwick::testing_support::MemoryFile file(std::string(static_cast<const char*>(bytes), size));
  auto reader = std::make_unique<brenwick::LineReader>(file);
  brenwick::ReadTextDictionary(dictionary, *reader, quiet);
}

std::string Write(const TokenDictionary& dictionary) {
  brenwick::testing_support::MemoryFile file("");
  if (brenwick::WriteTextDictionary(dictionary, file) != 1) std::abort();
  return file.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The table is large; one for the whole run, emptied for every input.
  static TokenDictionary* dictionary = new TokenDictionary;

  Read(*dictionary, data, size);
  const Snapshot first = Take(*dictionary);
  const std::string saved = Write(*dictionary);
  Release(*dictionary);

  Read(*dictionary, saved.data(), saved.size());
  if (!(Take(*dictionary) == first)) std::abort();
  if (Write(*dictionary) != saved) std::abort();
  Release(*dictionary);
  return 0;
}
