// The token index must not degrade with the order in which tokens arrive:
// 200,000 tokens added (and released) in sorted order, the worst case of the
// unbalanced tree the index stands for, against the same tokens in random order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dictionary/token_dictionary.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"

namespace {

using brenwick::DictionaryCapacity;

std::vector<std::string> MakeTokens(bool sorted) {
  std::vector<std::string> tokens;
  char text[32];
  for (int i = 0; i < DictionaryCapacity; ++i) {
    std::snprintf(text, sizeof text, "token%07d", i);
    tokens.emplace_back(text);
  }
  if (!sorted) std::shuffle(tokens.begin(), tokens.end(), std::mt19937(42));
  return tokens;
}

// Releases keep nothing: the settings' training mode is 0, so no save is asked for.
class NoStore : public brenwick::DictionaryStore {
 public:
  int Load(brenwick::TokenDictionary&, brenwick::OutputSink&) override { return 0; }
  int Save(brenwick::TokenDictionary&, brenwick::OutputSink&) override { return 0; }
  brenwick::PathStatus StatusOf(const char*) override { return brenwick::PathStatus::Missing; }
};

// Loads every token with AddLoadedEntry, looks each up once, releases.
void LoadLookUpRelease(benchmark::State& state) {
  const bool sorted = state.range(0) == 1;
  const std::vector<std::string> tokens = MakeTokens(sorted);
  auto dictionary = std::make_unique<brenwick::TokenDictionary>();
  NoStore store;
  const brenwick::FilterSettings settings;
  for (auto _ : state) {
    brenwick::StringSink listing;  // the release listing stays in memory
    brenwick::InitDictionary(*dictionary);
    for (const std::string& token : tokens) {
      brenwick::AddLoadedEntry(*dictionary, token.c_str(), static_cast<int32_t>(token.size()), 1, 2,
                               listing);
    }
    int64_t found = 0;
    for (const std::string& token : tokens) {
      found += brenwick::IndexFind(dictionary->indexRoot, token) >= 0;
    }
    benchmark::DoNotOptimize(found);
    brenwick::ReleaseDictionary(*dictionary, {store, settings, listing});
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tokens.size()));
  state.SetLabel(sorted ? "sorted" : "random");
}

BENCHMARK(LoadLookUpRelease)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The release listing alone (its sort and pre-order walk), output to memory.
void Release(benchmark::State& state) {
  const bool sorted = state.range(0) == 1;
  const std::vector<std::string> tokens = MakeTokens(sorted);
  auto dictionary = std::make_unique<brenwick::TokenDictionary>();
  for (auto _ : state) {
    state.PauseTiming();
    brenwick::StringSink listing;
    brenwick::InitDictionary(*dictionary);
    for (const std::string& token : tokens) {
      brenwick::AddLoadedEntry(*dictionary, token.c_str(), static_cast<int32_t>(token.size()), 1, 2,
                               listing);
    }
    state.ResumeTiming();
    brenwick::IndexRelease(dictionary->indexRoot, listing);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tokens.size()));
  state.SetLabel(sorted ? "sorted" : "random");
}

BENCHMARK(Release)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
