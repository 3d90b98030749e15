#include "test_support/figure_mask.h"

#include <gtest/gtest.h>

namespace brenwick::testing_support {
namespace {

TEST(MaskFigures, MasksEachFigureBetweenTheMarksAndNothingElse) {
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {"time=12ms", "time=Nms"},
      {"a time=0ms b time=3456ms\n", "a time=Nms b time=Nms\n"},
      {"time=-7ms", "time=Nms"},
      {"time=ms time=-ms time=--1ms", "time=ms time=-ms time=--1ms"},  // no digit
      {"time=12 ms time=12", "time=12 ms time=12"},                    // after missing
      {"time=1.5ms", "time=1.5ms"},
      {"time=time=5ms", "time=time=Nms"},  // a failed match does not hide the next
      {"TIME=5ms", "TIME=5ms"},
      {"", ""},
      {"time=", "time="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskFigures(c.text, "time=", "ms"), c.masked) << c.text;
  }
  // A mark may be any text, line ends included; an empty after needs digits.
  EXPECT_EQ(MaskFigures("reloaded in 17 ms\nreloaded in 2 ms", " in ", " ms\n"),
            "reloaded in N ms\nreloaded in 2 ms");
  EXPECT_EQ(MaskFigures("n=12, n=x", "n=", ""), "n=N, n=x");
}

TEST(MaskTimes, MasksTheTimeTakenLines) {
  EXPECT_EQ(MaskTimes("Time Taken: 1234 milliseconds\nTime Taken: -1 milliseconds\n"),
            "Time Taken: N milliseconds\nTime Taken: N milliseconds\n");
  EXPECT_EQ(MaskTimes("Time Taken: soon"), "Time Taken: soon");
}

}  // namespace
}  // namespace brenwick::testing_support
