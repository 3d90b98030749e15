// How sure a share counted on held-out mail is: the exact (Clopper-Pearson)
// confidence interval of a binomial proportion, and the most of a count that
// keeps the interval's upper end within a limit.
//
// Why Clopper-Pearson and not Wilson: the tuning program promises the
// administrator that a threshold loses no more ham than the limit, on mail it
// has not seen. The exact interval inverts the binomial tests themselves, so
// its coverage is at least the confidence for every count and every true
// share; Wilson's rests on the normal approximation, and its coverage falls
// below the confidence for true shares near 0, the very shares of ham a
// filter loses (a few of thousands). The exact one is wider there, which is
// the side a promise should err on.
#pragma once

#include <cstddef>
#include <optional>

namespace brenwick {

// The intervals' confidence: 95%, two-sided, so each end leaves out
// (1 - 0.95) / 2 = 2.5% of the chance.
inline constexpr double IntervalConfidence = 0.95;
inline constexpr double IntervalTail = (1.0 - IntervalConfidence) / 2.0;

// A range of shares, 0 <= lower <= upper <= 1.
struct ShareInterval {
  double lower = 0.0;
  double upper = 1.0;
};

// P(X <= k) for X ~ Binomial(n, p): the sum over i = 0..k of
// C(n, i) p^i (1 - p)^(n - i), summed in logarithms so that no term
// underflows before it is scaled (a term of 2,500 trials at p = 0.5 is
// 2^-2500). 1 when k >= n; p is taken as 0 below 0 and as 1 above 1.
double BinomialAtMost(size_t k, size_t n, double p);

// The Clopper-Pearson interval at IntervalConfidence of the share of count in
// total (count <= total):
//   lower = 0 when count = 0, else the p with P(X >= count) = IntervalTail;
//   upper = 1 when count = total, else the p with P(X <= count) = IntervalTail,
// X ~ Binomial(total, p); equivalently the IntervalTail and 1 - IntervalTail
// quantiles of Beta(count, total - count + 1) and Beta(count + 1, total - count).
// Both ends are found by bisection on BinomialAtMost, which falls as p rises,
// to within 2^-100. With no trials the interval is [0, 1].
ShareInterval ExactInterval(size_t count, size_t total);

// The largest count k < total whose ExactInterval(k, total).upper is at most
// limit, or total when limit >= 1; nothing when not even 0 of total is (a
// limit of 0 or less, not a number, or too few trials: 0 of n reaches
// 1 - 0.025^(1/n), so a limit of 0.5% needs 736 trials). The upper end is
// within the limit exactly when P(X <= k) <= IntervalTail for
// X ~ Binomial(total, limit), since P(X <= k) falls as p rises, so no
// interval is inverted to find it. O(k).
std::optional<size_t> MostWithUpperEndWithin(double limit, size_t total);

}  // namespace brenwick
