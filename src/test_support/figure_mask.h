// Test support: console and log text with the figures that differ from run to
// run (the milliseconds an operation took) written as N, so that a test can
// compare the whole text.
#pragma once

#include <string>
#include <string_view>

namespace brenwick::testing_support {

// text with every figure that stands between before and after replaced by N.
// A figure is an optional minus sign and the longest run of decimal digits
// after it (at least one), so after should not begin with a digit. Matches
// are taken leftmost first and do not overlap; text that does not match is
// copied as it is.
std::string MaskFigures(std::string_view text, std::string_view before, std::string_view after);

// The console text with every "Time Taken" figure replaced by N.
inline std::string MaskTimes(std::string_view text) {
  return MaskFigures(text, "Time Taken: ", " milliseconds");
}

}  // namespace brenwick::testing_support
