/*
 * Checks the progress line's exact text and its clearing, with a clock moved by hand and a sink
 * that keeps what is written.
 */
#include "tune/progress.h"

#include <gtest/gtest.h>

#include "platform/output_sink.h"
#include "test_support/manual_clock.h"

namespace brenwick {
namespace {

TEST(ProgressLine, SaysWhatIsLeftInPlaceAndClearsItself) {
  testing_support::ManualClock clock;
  StringSink out;
  ProgressLine progress(true, clock, out);
  clock.Advance(3000);
  // 3000 ms for one step leaves 3000 * 3 / 1 = 9000 ms.
  progress.Update(1, 4);
  EXPECT_EQ(out.Take(), "\rbrenwick-tune: 1 of 4 folds done, about 9 s left   ");
  clock.Advance(1500);
  // 4500 * 1 / 3 = 1500 ms, which is rounded up to 2 s.
  progress.Update(3, 4);
  EXPECT_EQ(out.Take(), "\rbrenwick-tune: 3 of 4 folds done, about 2 s left   ");
  progress.Finish();
  const std::string cleared = out.Take();
  EXPECT_EQ(cleared.front(), '\r');
  EXPECT_EQ(cleared.back(), '\r');
  EXPECT_EQ(cleared.find_first_not_of(" \r"), std::string::npos);
}

TEST(ProgressLine, WritesNothingWhenNotATerminal) {
  testing_support::ManualClock clock;
  StringSink out;
  ProgressLine progress(false, clock, out);
  progress.Update(1, 2);
  progress.Finish();
  EXPECT_EQ(out.Text(), "");
}

}  // namespace
}  // namespace brenwick
