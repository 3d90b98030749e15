// Reader and tokenizer throughput over the public corpus (the folder named by
// BRENWICK_CORPUS, as scripts/fetch-corpus prints it), in messages per second
// (items_per_second), against merely reading the same files. The in-memory
// variants take the file system out of the figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "message/message_reader.h"
#include "message/token_list.h"
#include "message/tokenizer.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace {

using namespace brenwick;

struct Corpus {
  std::vector<std::string> paths;
  std::vector<std::string> contents;
  int64_t bytes = 0;
};

const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus loaded;
    const char* folder = std::getenv("BRENWICK_CORPUS");
    if (folder == nullptr || *folder == '\0') return loaded;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
        loaded.paths.push_back(entry.path().string());
      }
    }
    std::sort(loaded.paths.begin(), loaded.paths.end());
    for (const std::string& path : loaded.paths) {
      std::string content;
      if (std::FILE* file = OpenFile(path.c_str(), "r")) {
        char buffer[65536];
        size_t read;
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
          content.append(buffer, read);
        std::fclose(file);
      }
      loaded.bytes += static_cast<int64_t>(content.size());
      loaded.contents.push_back(std::move(content));
    }
    return loaded;
  }();
  return corpus;
}

bool Ready(benchmark::State& state) {
  if (!TheCorpus().paths.empty()) return true;
  state.SkipWithError("BRENWICK_CORPUS names no folder of messages (run scripts/fetch-corpus)");
  return false;
}

void Count(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(TheCorpus().paths.size()));
  state.SetBytesProcessed(state.iterations() * TheCorpus().bytes);
}

// The floor: open every file, read all its bytes, close it.
void ReadFilesOnly(benchmark::State& state) {
  if (!Ready(state)) return;
  char buffer[16384];
  for (auto _ : state) {
    for (const std::string& path : TheCorpus().paths) {
      std::FILE* file = OpenFile(path.c_str(), "r");
      while (std::fread(buffer, 1, sizeof buffer, file) == sizeof buffer) {
      }
      std::fclose(file);
      benchmark::DoNotOptimize(buffer[0]);
    }
  }
  Count(state);
}
BENCHMARK(ReadFilesOnly)->Unit(benchmark::kMillisecond);

// ReadMessage on every file; with range 1 each text is also tokenized the
// training way and its list released, with range 2 the scoring way.
void ReadAndTokenize(benchmark::State& state) {
  if (!Ready(state)) return;
  auto message = std::make_unique<ParsedMessage>();
  WordGrouping grouping{1, 0};
  SystemFileSystem files;
  for (auto _ : state) {
    for (const std::string& path : TheCorpus().paths) {
      std::strcpy(message->path, path.c_str());
      ReadMessage(*message, true, files);
      if (state.range(0) == 1) {
        message->tokenCount = 0;
        TokenizeForTraining(*message, grouping);
      } else if (state.range(0) == 2) {
        TokenizeForScoring(*message, grouping);
      }
      ReleaseTokenList(*message);
      benchmark::DoNotOptimize(message->tokenCount);
    }
  }
  Count(state);
}
BENCHMARK(ReadAndTokenize)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The reader and the training tokenizer over texts already in memory.
void ReadAndTokenizeInMemory(benchmark::State& state) {
  if (!Ready(state)) return;
  WordGrouping grouping{1, 0};
  auto message = std::make_unique<ParsedMessage>();
  for (auto _ : state) {
    for (const std::string& content : TheCorpus().contents) {
      LineReader reader{std::string_view(content)};
      ReadMessageLines(reader, *message, true);
      if (state.range(0) == 1) {
        message->tokenCount = 0;
        TokenizeForTraining(*message, grouping);
        ReleaseTokenList(*message);
      }
      benchmark::DoNotOptimize(message->textLength);
    }
  }
  Count(state);
}
BENCHMARK(ReadAndTokenizeInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The training tokenizer alone, over the texts the reader made of the corpus.
void TokenizeOnly(benchmark::State& state) {
  if (!Ready(state)) return;
  auto message = std::make_unique<ParsedMessage>();
  WordGrouping grouping{1, 0};
  std::vector<std::string> texts;
  for (const std::string& content : TheCorpus().contents) {
    LineReader reader{std::string_view(content)};
    ReadMessageLines(reader, *message, true);
    texts.emplace_back(message->messageText, static_cast<size_t>(message->textLength));
  }
  for (auto _ : state) {
    for (const std::string& text : texts) {
      std::memcpy(message->messageText, text.c_str(), text.size() + 1);
      message->textLength = static_cast<int32_t>(text.size());
      message->tokenCount = 0;
      TokenizeForTraining(*message, grouping);
      ReleaseTokenList(*message);
      benchmark::DoNotOptimize(message->tokenCount);
    }
  }
  Count(state);
}
BENCHMARK(TokenizeOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
