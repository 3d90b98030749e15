/*
 * Checks ParseLeadingDecimal in two ways: against a table of texts with fixed results, and against
 * the C library's strtod on texts both read alike. The value and the found flag are checked
 * separately, because 0.0 is the result both for a text without a number and for a real zero.
 */
#include "text/leading_decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace brenwick {
namespace {

TEST(ParseLeadingDecimal, ReadsTheLongestLeadingDecimalNumber) {
  const struct {
    // A std::string, so that cases with 400 zeros can be built in place.
    std::string text;
    double value;
  } cases[] = {
      {"0.01", 0.01},
      {"0.0005", 0.0005},
      {"1e-3", 0.001},
      {"2.5E+2", 250.0},
      {" \t\n\v\f\r0.5", 0.5},
      {"+.5", 0.5},
      {"-2.5e2x", -250.0},
      {"5.", 5.0},
      {"7abc", 7.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1,5", 1.0},  // the full stop is the only separator, whatever the locale
      {"00012.50", 12.5},
      {"4e-320", 4e-320},
      {"0.1000000000000000055511151231257827", 0.1},
      // Not numbers.
      {"", 0.0},
      {"abc", 0.0},
      {"-", 0.0},
      {".e1", 0.0},
      {"e5", 0.0},
      {"\xA0"
       "1",
       0.0},          // a no-break space is not white space
      {"0x10", 0.0},  // only the leading 0
      {"inf", 0.0},
      {"nan", 0.0},
      {"- 1", 0.0},
      // Out of range, as atof gives it.
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"1" + std::string(400, '0'), HUGE_VAL},
      {"1e99999999999999999999999", HUGE_VAL},
      {"1e-400", 0.0},
      {"0." + std::string(400, '0') + "1", 0.0},
      {"1e-99999999999999999999999", 0.0},
  };
  for (const auto& c : cases) {
    bool found = false;
    // Compares exactly, without a tolerance, so a result one rounding step off fails. Zeros of
    // either sign compare equal here.
    EXPECT_EQ(ParseLeadingDecimal(c.text.c_str(), &found), c.value) << '"' << c.text << '"';
    // Every case that reads as something other than 0 began with a number.
    if (c.value != 0.0) {
      EXPECT_TRUE(found) << '"' << c.text << '"';
    }
  }
  for (const char* none : {"", "abc", "-", ".e1", "e5", "inf", "- 1"}) {
    // Starts as true, so the check passes only if the parser clears the flag itself.
    bool found = true;
    ParseLeadingDecimal(none, &found);
    EXPECT_FALSE(found) << '"' << none << '"';
  }
  // These read as zero yet begin with a number: "1e-400" underflows, and "0x10" stops after its
  // first 0.
  for (const char* zero : {"0", "-0.0", "1e-400", "0x10"}) {
    bool found = false;
    ParseLeadingDecimal(zero, &found);
    EXPECT_TRUE(found) << '"' << zero << '"';
  }
  // Only signbit tells -0.0 from 0.0, so this is where the kept sign of an underflowed number
  // shows.
  EXPECT_TRUE(std::signbit(ParseLeadingDecimal("-1e-400")));
  EXPECT_EQ(ParseLeadingDecimal(nullptr), 0.0);
}

TEST(ParseLeadingDecimal, AgreesWithStrtodOnDecimalText) {
  // Only plain decimal texts belong here, since strtod also accepts hexadecimal, "inf" and "nan".
  // Among them are the largest finite double, a value just below the smallest normal one, and
  // 9e-324, which must round to twice the smallest subnormal.
  const char* texts[] = {"0.0005",
                         "3.14159265358979323846",
                         "123456789012345678901234567890",
                         "2.2250738585072011e-308",
                         "1.7976931348623157e308",
                         "9e-324",
                         "  -0.000123e-7 tail",
                         "0.30000000000000004"};
  for (const char* text : texts) {
    EXPECT_EQ(ParseLeadingDecimal(text), std::strtod(text, nullptr)) << text;
  }
}

}  // namespace
}  // namespace brenwick
