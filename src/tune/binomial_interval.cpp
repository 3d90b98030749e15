#include "tune/binomial_interval.h"

#include <algorithm>
#include <cmath>

namespace brenwick {
namespace {

// Halvings of [0, 1] that place an end of an interval: 2^-100 is far below
// the 0.01 percentage points the report prints.
constexpr int BisectionSteps = 100;

// P(X <= k) for X ~ Binomial(n, p), 0 < p < 1, one k at a time from k = 0.
// Term i is held as its logarithm,
//   log t(0) = n log(1 - p),
//   log t(i + 1) = log t(i) + log((n - i) / (i + 1)) + log p - log(1 - p),
// and the sum as scale + log(sum of exp(log t(i) - scale)), where scale is
// the largest log term so far, so that no term underflows before it is added.
class CumulativeBinomial {
 public:
  CumulativeBinomial(size_t n, double p)
      : n_(n),
        oddsLog_(std::log(p) - std::log1p(-p)),
        term_(static_cast<double>(n) * std::log1p(-p)),
        scale_(term_) {}

  // P(X <= k) for the current k.
  double Value() const { return std::min(1.0, std::exp(scale_ + std::log(scaledSum_))); }

  // Moves on to k + 1; k < n.
  void Next() {
    term_ +=
        std::log(static_cast<double>(n_ - k_)) - std::log(static_cast<double>(k_ + 1)) + oddsLog_;
    ++k_;
    if (term_ > scale_) {
      scaledSum_ = scaledSum_ * std::exp(scale_ - term_) + 1.0;
      scale_ = term_;
    } else {
      scaledSum_ += std::exp(term_ - scale_);
    }
  }

 private:
  size_t n_;
  double oddsLog_;
  size_t k_ = 0;
  double term_;
  double scale_;
  double scaledSum_ = 1.0;
};

// The p in [0, 1] where BinomialAtMost(k, n, p), which falls as p rises,
// crosses target.
double BisectAtMost(size_t k, size_t n, double target) {
  double low = 0.0;
  double high = 1.0;
  for (int step = 0; step < BisectionSteps; ++step) {
    const double middle = 0.5 * (low + high);
    if (BinomialAtMost(k, n, middle) > target) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return 0.5 * (low + high);
}

}  // namespace

double BinomialAtMost(size_t k, size_t n, double p) {
  if (k >= n || !(p > 0.0)) return 1.0;
  if (p >= 1.0) return 0.0;
  CumulativeBinomial cumulative(n, p);
  for (size_t i = 0; i < k; ++i) cumulative.Next();
  return cumulative.Value();
}

ShareInterval ExactInterval(size_t count, size_t total) {
  ShareInterval interval;
  if (count > total) count = total;
  // P(X >= count) = 1 - P(X <= count - 1).
  if (count > 0) interval.lower = BisectAtMost(count - 1, total, 1.0 - IntervalTail);
  if (count < total) interval.upper = BisectAtMost(count, total, IntervalTail);
  return interval;
}

std::optional<size_t> MostWithUpperEndWithin(double limit, size_t total) {
  if (limit >= 1.0) return total;
  if (!(limit > 0.0) || total == 0) return std::nullopt;
  std::optional<size_t> most;
  CumulativeBinomial cumulative(total, limit);
  for (size_t k = 0; k < total && cumulative.Value() <= IntervalTail; ++k) {
    most = k;
    if (k + 1 < total) cumulative.Next();
  }
  return most;
}

}  // namespace brenwick
