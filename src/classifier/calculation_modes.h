// Which calculation modes have a method of their own in this build. Mode 3
// is ours only where nothing else reads the setting: on Windows the mail
// server's own filter reads the same registry value and combines every mode
// other than 0 and 1 as weighted, so there 3 keeps that meaning.
#pragma once

#include <cstdint>
#include <vector>

#include "classifier/score_combination.h"
#include "message/message_reading.h"

namespace brenwick {

// Chi-square off Windows, weighted on Windows (one source per platform).
CombinationMethod MethodOfModeThree();

// How a method's messages are read: in full for chi-square, the specified
// way for the others.
constexpr MessageReading ReadingOf(CombinationMethod method) {
  return method == CombinationMethod::ChiSquare ? MessageReading::Full : MessageReading::Specified;
}
inline MessageReading ReadingOfMode(int32_t calculationMode) {
  return ReadingOf(MethodOfMode(calculationMode));
}

// The highest mode with a method of its own: 3, or 2 on Windows.
int32_t HighestCalculationMode();

// The modes 0 to HighestCalculationMode() in order: each method once.
std::vector<int32_t> DistinctCalculationModes();

}  // namespace brenwick
