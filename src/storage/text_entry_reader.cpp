#include "storage/text_entry_reader.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "message/line_reader.h"
#include "storage/text_dictionary.h"

namespace brenwick {
namespace {

// Reads the next entry line of reader into fields; false at the end.
bool NextEntryLine(LineReader& reader, char (&line)[LineBufferSize], DictionaryLine& fields) {
  while (reader.ReadLine(line, sizeof line) != 0) {
    if (SplitDictionaryLine(line, fields) && !fields.token.empty()) return true;
  }
  return false;
}

// One entry line as the reading thread hands it over.
struct EntryLine {
  char token[TokenBufferSize];
  int32_t length;
  int32_t spamCount;
  int32_t hamCount;
};

// Lines are handed over in batches, so that the two threads meet once per
// LinesPerBatch lines; BatchCount of them bound what is read ahead.
constexpr size_t LinesPerBatch = 512;
constexpr size_t BatchCount = 4;

struct Batch {
  std::array<EntryLine, LinesPerBatch> lines;
  size_t count = 0;
  bool last = false;
};

// The reading thread and the batches it fills. The destructor waits for the
// thread, which stops early once the user leaves.
class EntryLinePipeline {
 public:
  explicit EntryLinePipeline(LineReader& reader) : reader_(reader), thread_([this] { Fill(); }) {}
  ~EntryLinePipeline() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      leaving_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  EntryLinePipeline(const EntryLinePipeline&) = delete;
  EntryLinePipeline& operator=(const EntryLinePipeline&) = delete;

  // Hands every line to add, in order, on the calling thread.
  void Drain(const EntryLineSink& add) {
    for (size_t number = 0;; ++number) {
      Batch& batch = batches_[number % BatchCount];
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return filled_ > number; });
      }
      for (size_t i = 0; i < batch.count; ++i) {
        const EntryLine& line = batch.lines[i];
        add(std::string_view(line.token, static_cast<size_t>(line.length)), line.spamCount,
            line.hamCount);
      }
      const bool last = batch.last;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        drained_ = number + 1;
      }
      changed_.notify_all();
      if (last) return;
    }
  }

 private:
  void Fill() {
    char line[LineBufferSize];
    DictionaryLine fields;
    for (size_t number = 0;; ++number) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return leaving_ || number < drained_ + BatchCount; });
        if (leaving_) return;
      }
      Batch& batch = batches_[number % BatchCount];
      batch.count = 0;
      batch.last = false;
      while (batch.count < LinesPerBatch) {
        if (!NextEntryLine(reader_, line, fields)) {
          batch.last = true;
          break;
        }
        EntryLine& entry = batch.lines[batch.count++];
        std::memcpy(entry.token, fields.token.data(), fields.token.size());
        entry.length = static_cast<int32_t>(fields.token.size());
        entry.spamCount = fields.spamCount;
        entry.hamCount = fields.hamCount;
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        filled_ = number + 1;
      }
      changed_.notify_all();
      if (batch.last) return;
    }
  }

  LineReader& reader_;
  std::array<Batch, BatchCount> batches_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t filled_ = 0;   // batches filled
  size_t drained_ = 0;  // batches handed to the user
  bool leaving_ = false;
  std::thread thread_;  // last: starts once everything above is built
};

}  // namespace

void ReadEntryLines(LineReader& reader, ReadAhead mode, const EntryLineSink& add) {
  if (mode == ReadAhead::On) {
    const auto pipeline = std::make_unique<EntryLinePipeline>(reader);
    pipeline->Drain(add);
    return;
  }
  char line[LineBufferSize];
  DictionaryLine fields;
  while (NextEntryLine(reader, line, fields)) add(fields.token, fields.spamCount, fields.hamCount);
}

}  // namespace brenwick
