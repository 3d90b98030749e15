// The "%f" text of a double, the same in every build. The C libraries agree
// on every finite value and on the infinities, but not on a NaN's sign: the
// Windows build's printf writes "nan" for every NaN, glibc "-nan" when the
// sign bit is set (as it is for the NaN that 0 * infinity makes on x86-64).
// Here a NaN is written as glibc writes it.
#pragma once

#include <string>

namespace brenwick {

std::string FixedText(double value);

// The same with the given number of decimals (0 to FixedTextMaxDecimals):
// "%.*f". FixedText(value) has FixedTextDecimals.
inline constexpr int FixedTextDecimals = 6;
inline constexpr int FixedTextMaxDecimals = 17;
std::string FixedText(double value, int decimals);

}  // namespace brenwick
