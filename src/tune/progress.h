// The progress line of a long tuning run: how much is done and about how
// long the rest will take, rewritten in place on standard error while it is
// a terminal, and not written at all otherwise (a log or a pipe gets none).
#pragma once

#include <cstdint>
#include <mutex>

namespace brenwick {

class Clock;
class OutputSink;

class ProgressLine {
 public:
  // Writes to out when enabled; the clock times the run from here.
  ProgressLine(bool enabled, Clock& clock, OutputSink& out);
  // One step more of total is done. Safe to call from several threads.
  void Update(int32_t done, int32_t total);
  // Clears the line, so that what follows starts at the left edge.
  void Finish();

 private:
  bool enabled_;
  Clock& clock_;
  OutputSink& out_;
  int64_t start_;
  bool shown_ = false;
  std::mutex mutex_;
};

}  // namespace brenwick
