/*
 * Checks that a capture collects printed text whole, whatever its length, and that captures nest.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

namespace brenwick {
namespace {

TEST(Console, CapturesFormattedOutputOfAnyLength) {
  ConsoleCapture capture;
  Print("%s=%ld %f\n", "a", 12L, 0.5);
  const std::string longText(5000, 'x');
  Print("[%s]", longText.c_str());
  // The explicit length carries the zero byte through; as a C string the text would end after z.
  PrintText(std::string_view("z\0y", 3));
  EXPECT_EQ(capture.Text(), "a=12 0.500000\n[" + longText + "]" + std::string("z\0y", 3));
}

TEST(Console, NestedCapturesRestoreTheOuterOne) {
  ConsoleCapture outer;
  Print("1");
  {
    ConsoleCapture inner;
    Print("2");
    EXPECT_EQ(inner.Take(), "2");
  }
  // With the inner capture gone, output reaches the outer one again, which never saw the 2.
  Print("3");
  EXPECT_EQ(outer.Text(), "13");
}

}  // namespace
}  // namespace brenwick
