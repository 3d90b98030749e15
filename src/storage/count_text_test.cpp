/*
 * Checks the count parser against a table of texts and the writer by exact text, length and a
 * round trip through the parser.
 */
#include "storage/count_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace brenwick {
namespace {

constexpr int32_t Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Min = std::numeric_limits<int32_t>::min();

struct CountCase {
  const char* text;
  int32_t count;
};

// The limits are tested on both sides: 2147483647 is kept and 2147483648 saturates. The long run
// of zeros before 1 shows that saturation follows the value, not the number of digits.
constexpr CountCase CountCases[] = {
    {"0", 0},
    {"42", 42},
    {"-17", -17},
    {"+8", 8},
    {" \t\n\v\f\r12", 12},
    {"7\r", 7},
    {"12abc", 12},
    {"0042", 42},
    {"", 0},
    {"abc", 0},
    {"-", 0},
    {"+-3", 0},
    {"- 3", 0},
    {"\x01"
     "5",
     0},
    {"2147483647", Max},
    {"2147483648", Max},
    {"-2147483648", Min},
    {"-2147483649", Min},
    {"99999999999999999999999999", Max},
    {"-99999999999999999999999999", Min},
    {"00000000000000000000000000001", 1},
};

TEST(CountFromText, ReadsAtolSyntaxAndSaturates) {
  for (const CountCase& c : CountCases) {
    EXPECT_EQ(CountFromText(c.text), c.count) << "text: \"" << c.text << "\"";
  }
  EXPECT_EQ(CountFromText(nullptr), 0);
}

TEST(CountToText, WritesSignedDecimalsThatReadBack) {
  const struct {
    int32_t count;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-12, "-12"}, {Max, "2147483647"}, {Min, "-2147483648"}};
  for (const auto& c : cases) {
    // Min needs all 12 bytes: a sign, ten digits and the NUL.
    char text[CountDigitsSize];
    EXPECT_EQ(CountToText(c.count, text), std::strlen(c.text)) << c.text;
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(CountFromText(text), c.count);
  }
}

}  // namespace
}  // namespace brenwick
