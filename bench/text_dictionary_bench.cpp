// Loading and saving a text dictionary of 200,000 tokens (the table's
// capacity): the load (read, split, index), the save as the program does it
// (temporary file, flush to disk, rename) and the formatting alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "dictionary/token_dictionary.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "registry/registry.h"
#include "settings/filter_settings.h"
#include "storage/storage_selection.h"
#include "storage/text_dictionary.h"

namespace {

namespace fs = std::filesystem;
using brenwick::TokenDictionary;

// Output of every step goes nowhere.
brenwick::NullSink quiet;
brenwick::SystemClock clock;
brenwick::SystemFileSystem files;

// A file that takes every write and keeps nothing.
class DiscardedFile final : public brenwick::OpenedFile {
 public:
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void*, size_t size) override { return size; }
  bool Sync() override { return true; }
  bool Close() override { return true; }
};

// Frees the dictionary's texts and index.
void Release(TokenDictionary& dictionary) {
  brenwick::CapturedEventLog events;
  const brenwick::MachineRegistry registry;  // never read: nothing is saved
  brenwick::FileDictionaryStore store(registry, events, clock, files);
  const brenwick::FilterSettings settings;
  brenwick::ReleaseDictionary(dictionary, {store, settings, quiet});
}

// A file of DictionaryCapacity distinct tokens of 3 to 20 letters, in random
// order, with counts as training gives them.
std::string MakeFile() {
  const fs::path folder = fs::temp_directory_path() / "brenwick-text-bench";
  fs::create_directories(folder);
  const std::string path = (folder / "dict.txt").string();
  auto dictionary = std::make_unique<TokenDictionary>();
  brenwick::ResetDictionary(*dictionary);
  brenwick::SetDictionaryPath(*dictionary, path.c_str(), quiet);
  dictionary->spamMessages = 3000;
  dictionary->hamMessages = 2500;
  std::mt19937 random(7);
  char text[32];
  while (dictionary->slotsUsed < brenwick::DictionaryCapacity) {
    const int length = 3 + static_cast<int>(random() % 18);
    for (int i = 0; i < length; ++i) text[i] = static_cast<char>('a' + random() % 26);
    brenwick::AddLoadedEntry(*dictionary, text, length, static_cast<int32_t>(random() % 500),
                             static_cast<int32_t>(random() % 500), quiet);
  }
  brenwick::SaveTextDictionary(*dictionary, files, quiet);
  Release(*dictionary);
  return path;
}

const std::string& FilePath() {
  static const std::string path = MakeFile();
  return path;
}

void LoadText(benchmark::State& state) {
  auto dictionary = std::make_unique<TokenDictionary>();
  brenwick::SetDictionaryPath(*dictionary, FilePath().c_str(), quiet);
  for (auto _ : state) {
    brenwick::InitDictionary(*dictionary);
    brenwick::LoadTextDictionary(*dictionary, files, clock, quiet);
    state.PauseTiming();
    Release(*dictionary);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * brenwick::DictionaryCapacity);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(FilePath())));
}
BENCHMARK(LoadText)->Unit(benchmark::kMillisecond);

// Loads the file once; the dictionary is then saved or formatted repeatedly.
std::unique_ptr<TokenDictionary> Loaded(const std::string& path) {
  auto dictionary = std::make_unique<TokenDictionary>();
  brenwick::SetDictionaryPath(*dictionary, FilePath().c_str(), quiet);
  brenwick::InitDictionary(*dictionary);
  brenwick::LoadTextDictionary(*dictionary, files, clock, quiet);
  brenwick::SetDictionaryPath(*dictionary, path.c_str(), quiet);
  return dictionary;
}

void SaveText(benchmark::State& state) {
  const std::string path = FilePath() + ".saved";
  auto dictionary = Loaded(path);
  for (auto _ : state) {
    if (brenwick::SaveTextDictionary(*dictionary, files, quiet) != 1)
      state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(state.iterations() * brenwick::DictionaryCapacity);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}
BENCHMARK(SaveText)->Unit(benchmark::kMillisecond);

void FormatText(benchmark::State& state) {
  auto dictionary = Loaded(FilePath());
  for (auto _ : state) {
    DiscardedFile sink;
    brenwick::WriteTextDictionary(*dictionary, sink);
  }
  state.SetItemsProcessed(state.iterations() * brenwick::DictionaryCapacity);
}
BENCHMARK(FormatText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
