#include "platform/fixed_text.h"

#include <cmath>
#include <cstdio>

namespace brenwick {

std::string FixedText(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  // The longest "%f" text, of -DBL_MAX, has 317 characters.
  char text[320];
  const int length = std::snprintf(text, sizeof text, "%f", value);
  return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

}  // namespace brenwick
