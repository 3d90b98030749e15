// Save and load of a full XML dictionary (200,000 tokens).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "dictionary/token_dictionary.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "registry/registry.h"
#include "settings/filter_settings.h"
#include "storage/storage_selection.h"
#include "storage/xml_dictionary.h"

namespace brenwick {
namespace {

// The process id keeps two runs at the same time apart. Within one run each call gives the same
// path, so a benchmark must remove its file when done.
std::string BenchPath() {
  return (std::filesystem::temp_directory_path() /
          ("brenwick-bench-" + std::to_string(::getpid()) + ".xml"))
      .string();
}

// Documents of version 3; no event is expected, none is written.
CapturedEventLog events;
SystemFileSystem files;
// Built from events and files, so it has to stay below them: globals in one source file are
// initialized in the order they are written.
const XmlDocumentService Service{3, events, files};

// Frees the dictionary's texts and index, listing nothing.
void Release(TokenDictionary& dictionary) {
  NullSink quiet;
  SystemClock clock;
  const MachineRegistry registry;  // never read: nothing is saved
  FileDictionaryStore store(registry, events, clock, files);
  const FilterSettings settings;
  ReleaseDictionary(dictionary, {store, settings, quiet});
}

// Tokens like a tokenizer's: 3 to 14 letters and digits, counts 0 to 40.
void Fill(TokenDictionary& dictionary) {
  ResetDictionary(dictionary);
  dictionary.hamMessages = 3000;
  dictionary.spamMessages = 3000;
  // A fixed start gives the same tokens in each run, which keeps timings comparable. It must not
  // be 0, since the shifts and XORs below would then yield 0 for ever.
  uint64_t state = 88172645463325252ull;
  char token[16];
  NullSink quiet;
  // Counts filled slots, not calls, so an entry that takes no new slot just leads to another draw.
  while (dictionary.slotsUsed < DictionaryCapacity) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    const int length = 3 + static_cast<int>(state % 12);
    for (int i = 0; i < length; ++i)
      token[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(state >> (i * 5)) % 36];
    // The first count is 0 to 40 and the second 3 to 43, so no entry is passed in with both at 0.
    AddLoadedEntry(dictionary, token, length, static_cast<int32_t>(state % 41),
                   static_cast<int32_t>((state >> 8) % 41) + 3, quiet);
  }
}

void BM_SaveXmlDictionary(benchmark::State& state) {
  auto dictionary = std::make_unique<TokenDictionary>();
  Fill(*dictionary);
  const std::string path = BenchPath();
  std::strcpy(dictionary->path, path.c_str());
  NullSink quiet;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SaveXmlDictionary(*dictionary, Service, quiet));
  }
  // Read after the timed loop but before the file is removed.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveXmlDictionary)->Unit(benchmark::kMillisecond);

void BM_LoadXmlDictionary(benchmark::State& state) {
  auto dictionary = std::make_unique<TokenDictionary>();
  Fill(*dictionary);
  const std::string path = BenchPath();
  std::strcpy(dictionary->path, path.c_str());
  NullSink quiet;
  // Writes the input once, outside the timed loop.
  SaveXmlDictionary(*dictionary, Service, quiet);
  Release(*dictionary);
  for (auto _ : state) {
    InitDictionary(*dictionary);
    benchmark::DoNotOptimize(LoadXmlDictionary(*dictionary, Service, quiet));
    // Freeing is kept out of the measured time, yet must happen in each round, before
    // InitDictionary sets the dictionary up again.
    state.PauseTiming();
    Release(*dictionary);
    state.ResumeTiming();
  }
  state.counters["tokens"] = DictionaryCapacity;
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadXmlDictionary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brenwick

BENCHMARK_MAIN();
