// Rounding a double to the nearest single-precision value (IEEE binary32,
// round to nearest, ties to even) and widening it back. The filter's figures
// are defined with this rounding at fixed steps, and it changes printed digits.
#pragma once

namespace brenwick {

// Unlike a plain cast, defined for every input: values beyond the float range
// round to infinity of their sign, NaN stays NaN.
double RoundToSingle(double value);

}  // namespace brenwick
