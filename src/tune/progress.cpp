#include "tune/progress.h"

#include "platform/clock.h"
#include "platform/output_sink.h"

namespace brenwick {
namespace {

// Wide enough to blank the longest line.
constexpr char BlankLine[] = "\r                                                            \r";

}  // namespace

ProgressLine::ProgressLine(bool enabled, Clock& clock, OutputSink& out)
    : enabled_(enabled), clock_(clock), out_(out), start_(clock.Milliseconds()) {}

void ProgressLine::Update(int32_t done, int32_t total) {
  if (!enabled_ || total <= 0) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t elapsed = clock_.Milliseconds() - start_;
  // The steps take about equally long: the rest takes what the done ones did.
  const int64_t left = done > 0 ? elapsed * (total - done) / done : 0;
  out_.Print("\rbrenwick-tune: %d of %d folds done, about %lld s left   ", done, total,
             static_cast<long long>((left + 999) / 1000));
  shown_ = true;
}

void ProgressLine::Finish() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (shown_) out_.PrintText(BlankLine);
  shown_ = false;
}

}  // namespace brenwick
