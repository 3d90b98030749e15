/*
 * Checks that StringSink keeps short, long and NUL-holding text in order.
 */
#include "platform/output_sink.h"

#include <gtest/gtest.h>

#include <string>

namespace brenwick {
namespace {

TEST(StringSink, KeepsFormattedOutputOfAnyLength) {
  StringSink sink;
  sink.Print("%s=%ld %f\n", "a", 12L, 0.5);
  const std::string longText(5000, 'x');
  sink.Print("[%s]", longText.c_str());
  sink.PrintText(std::string_view("z\0y", 3));
  EXPECT_EQ(sink.Text(), "a=12 0.500000\n[" + longText + "]" + std::string("z\0y", 3));
  // The three writes add 14, 5002 and 3 characters; the 5002 overflow the 256-byte buffer and need
  // a second formatting pass.
  EXPECT_EQ(sink.Take().size(), 5019u);
  EXPECT_EQ(sink.Text(), "");
}

}  // namespace
}  // namespace brenwick
