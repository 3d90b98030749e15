#include "text/leading_decimal.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <system_error>

#include "text/text_helpers.h"

namespace brenwick {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the decimal number at text (no sign, already known to be well
// formed) lies above 1, judged by the power of ten of its first significant
// digit. Only asked for a number whose value is out of a double's range, so
// its mantissa is not zero and the answer tells overflow from underflow.
bool IsHuge(const char* text) {
  long power = 0;
  bool seenSignificant = false;
  for (; IsDigit(*text); ++text) {
    if (seenSignificant) {
      ++power;
    } else if (*text != '0') {
      seenSignificant = true;
    }
  }
  if (*text == '.') {
    for (++text; IsDigit(*text); ++text) {
      if (!seenSignificant) {
        --power;
        if (*text != '0') seenSignificant = true;
      }
    }
  }
  if (*text == 'e' || *text == 'E') {
    const char* exponent = text + 1;
    const bool negative = *exponent == '-';
    if (*exponent == '+' || *exponent == '-') ++exponent;
    long value = 0;
    for (; IsDigit(*exponent); ++exponent) {
      // Saturate: any exponent this large is out of range either way.
      if (value < LONG_MAX / 20) value = value * 10 + (*exponent - '0');
    }
    power += negative ? -value : value;
  }
  return power > 0;
}

}  // namespace

double ParseLeadingDecimal(const char* text, bool* found) {
  if (found != nullptr) *found = false;
  if (text == nullptr) return 0.0;
  while (IsCSpace(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  if (!IsDigit(*text) && !(*text == '.' && IsDigit(text[1]))) return 0.0;
  if (found != nullptr) *found = true;

  // from_chars reads the same decimal grammar as strtod without a sign, hex
  // notation or words, always in the C locale, and rounds to nearest.
  double value = 0.0;
  const std::from_chars_result result =
      std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) value = IsHuge(text) ? HUGE_VAL : 0.0;
  return negative ? -value : value;
}

}  // namespace brenwick
