#include "storage/count_text.h"

#include <charconv>
#include <limits>

#include "text/text_helpers.h"

namespace brenwick {

int32_t CountFromText(const char* text) {
  if (text == nullptr) return 0;
  while (IsCSpace(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // Accumulate the magnitude in 64 bits and stop growing it once it is past
  // every 32-bit value: further digits can only saturate.
  constexpr int64_t Beyond = int64_t{std::numeric_limits<int32_t>::max()} + 2;
  int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (magnitude < Beyond) magnitude = magnitude * 10 + (*text - '0');
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

size_t CountToText(int32_t count, char (&text)[CountDigitsSize]) {
  char* const end = std::to_chars(text, text + CountDigitsSize - 1, count).ptr;
  *end = '\0';
  return static_cast<size_t>(end - text);
}

}  // namespace brenwick
