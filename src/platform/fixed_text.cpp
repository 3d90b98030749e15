#include "platform/fixed_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brenwick {

std::string FixedText(double value) { return FixedText(value, FixedTextDecimals); }

std::string FixedText(double value, int decimals) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  decimals = std::clamp(decimals, 0, FixedTextMaxDecimals);
  // The longest text, of -DBL_MAX with the most decimals, has 328 characters.
  char text[340];
  const int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

}  // namespace brenwick
