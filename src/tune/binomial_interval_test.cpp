#include "tune/binomial_interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace brenwick {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The references were worked out apart from this code, twice: by bisection on
// the binomial sum in exact rational arithmetic, and by bisection on the
// regularized incomplete beta function at 40 digits; the two agree to the
// digits given. Ten significant digits: a relative tolerance of 1e-9.
void ExpectClose(double actual, double expected, const char* what, size_t count, size_t total) {
  EXPECT_NEAR(actual, expected, 1e-9 * expected) << what << " of " << count << " of " << total;
}

TEST(BinomialAtMost, SumsTheTermsUpToK) {
  const struct {
    size_t k;
    size_t n;
    double p;
    double probability;
  } cases[] = {
      // 0.5^2; 1 - 0.5^2.
      {0, 2, 0.5, 0.25},
      {1, 2, 0.5, 0.75},
      // 0.8^3 + 3 * 0.2 * 0.8^2 = 0.512 + 0.384.
      {1, 3, 0.2, 0.896},
      // k >= n takes in every outcome.
      {2, 2, 0.3, 1.0},
      {5, 2, 0.3, 1.0},
      // p at and beyond its ends.
      {0, 10, 0.0, 1.0},
      {0, 10, -1.0, 1.0},
      {9, 10, 1.0, 0.0},
      {9, 10, 2.0, 0.0},
      {0, 10, NaN, 1.0},
      // 0.5 + C(2500, 1250) / 2^2501, whose terms begin at 2^-2500.
      {1250, 2500, 0.5, 0.507978047763382},
      // Around the largest count 0.5% of 2500 allows (below 0.025, then above).
      {5, 2500, 0.005, 0.0146455605609987},
      {6, 2500, 0.005, 0.0342467886151134},
      {3, 1000, 0.01, 0.0100726547720144},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(BinomialAtMost(c.k, c.n, c.p), c.probability, 1e-12 * (1.0 + c.probability))
        << c.k << " of " << c.n << " at " << c.p;
  }
  // 0.5^2500 underflows a double: the sum is 0, not a NaN.
  EXPECT_EQ(BinomialAtMost(0, 2500, 0.5), 0.0);
}

TEST(ExactInterval, MatchesTheReferenceValues) {
  const struct {
    size_t count;
    size_t total;
    ShareInterval expected;
  } cases[] = {
      {0, 1, {0, 0.975}},
      {1, 1, {0.025, 1}},
      {0, 10, {0, 0.3084971078}},
      {5, 10, {0.1870860284, 0.8129139716}},
      {10, 10, {0.6915028922, 1}},
      {3, 7, {0.09898827844, 0.8159484324}},
      {50, 100, {0.3983211295, 0.6016788705}},
      {1, 1000, {2.531748749e-05, 0.00555892428}},
      {0, 2500, {0, 0.00147446369}},
      {5, 2500, {0.0006497034712, 0.004661110898}},
      {12, 2500, {0.002482615296, 0.008369607344}},
  };
  for (const auto& c : cases) {
    const ShareInterval interval = ExactInterval(c.count, c.total);
    // 0 of n has no lower end to find: it is 0 exactly.
    if (c.count == 0) {
      EXPECT_EQ(interval.lower, 0.0) << c.count << " of " << c.total;
    } else {
      ExpectClose(interval.lower, c.expected.lower, "lower", c.count, c.total);
    }
    ExpectClose(interval.upper, c.expected.upper, "upper", c.count, c.total);
  }
  // With no trials nothing is known.
  EXPECT_EQ(ExactInterval(0, 0).lower, 0.0);
  EXPECT_EQ(ExactInterval(0, 0).upper, 1.0);
}

// The ends with a closed form: P(X <= 0) = (1 - p)^n = 0.025 gives the upper
// end of 0 of n, 1 - 0.025^(1/n); P(X >= n) = p^n = 0.025 the lower end of
// n of n, 0.025^(1/n); P(X >= 1) = 1 - (1 - p)^n = 0.025 the lower end of 1
// of n, 1 - 0.975^(1/n).
TEST(ExactInterval, MatchesTheClosedFormsAtTheEnds) {
  for (const size_t n : {1u, 2u, 7u, 100u, 737u, 2500u, 10000u}) {
    const double root = 1.0 / static_cast<double>(n);
    ExpectClose(ExactInterval(0, n).upper, 1.0 - std::pow(0.025, root), "upper", 0, n);
    ExpectClose(ExactInterval(n, n).lower, std::pow(0.025, root), "lower", n, n);
    ExpectClose(ExactInterval(1, n).lower, 1.0 - std::pow(0.975, root), "lower", 1, n);
  }
}

TEST(MostWithUpperEndWithin, IsTheLargestCountTheLimitVouchesFor) {
  const struct {
    double limit;
    size_t total;
    std::optional<size_t> most;
  } cases[] = {
      // 0 of 2500 reaches 0.147%.
      {0.001, 2500, std::nullopt},
      // 5 of 2500 reaches 0.466%, 6 of 2500 more than 0.5%.
      {0.005, 2500, 5},
      {0.01, 2500, 15},
      {0.005, 1000, 0},
      // 1 - 0.025^(1/n) <= 0.005 from n = 736 on.
      {0.005, 736, 0},
      {0.005, 735, std::nullopt},
      {0.05, 200, 3},
      {0.1, 100, 4},
      {0.25, 40, 4},
      {0.5, 10, 1},
      {0.1, 10, std::nullopt},
      // Every count's upper end is within 100%; none within 0 or less.
      {1.0, 10, 10},
      {3.0, 10, 10},
      {0.0, 10, std::nullopt},
      {-1.0, 10, std::nullopt},
      {NaN, 10, std::nullopt},
      {0.5, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<size_t> most = MostWithUpperEndWithin(c.limit, c.total);
    EXPECT_EQ(most, c.most) << c.limit << " of " << c.total;
    // The count agrees with the intervals themselves.
    if (most && *most < c.total) {
      EXPECT_LE(ExactInterval(*most, c.total).upper, c.limit) << c.limit << " of " << c.total;
      EXPECT_GT(ExactInterval(*most + 1, c.total).upper, c.limit) << c.limit << " of " << c.total;
    } else if (!most && c.total > 0 && c.limit > 0) {
      EXPECT_GT(ExactInterval(0, c.total).upper, c.limit) << c.limit << " of " << c.total;
    }
  }
}

}  // namespace
}  // namespace brenwick
