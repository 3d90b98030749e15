/*
 * Compares FixedText with a table of doubles and their exact text: signed zeros, rounding at the
 * sixth decimal, infinities and NaNs of either sign.
 */
#include "platform/fixed_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace brenwick {
namespace {

TEST(FixedText, PrintsEveryKindOfValueAsGlibcDoes) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.000000"},    {-0.0, "-0.000000"},
      {0.4, "0.400000"},    {1e-7, "0.000000"},
      {2.5e-6, "0.000003"}, {123456.5, "123456.500000"},
      {infinity, "inf"},    {-infinity, "-inf"},
      {nan, "nan"},         {std::copysign(nan, -1.0), "-nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedText(c.value), c.text) << c.text;
  // The sign, 309 digits before the point, the point and six decimals make 1 + 309 + 1 + 6 = 317.
  EXPECT_EQ(FixedText(-DBL_MAX).size(), 317u);
}

}  // namespace
}  // namespace brenwick
