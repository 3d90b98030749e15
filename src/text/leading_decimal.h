// Reading a decimal number at the start of a text, as the C library's atof
// does in the C locale.
#pragma once

namespace brenwick {

// The number at the start of text: leading white space (blank, \t, \n, \v,
// \f, \r) skipped, then the longest leading part of the form
//   [+|-] digits [. [digits]] | [+|-] . digits,   then optionally e|E [+|-] digits
// with a full stop as decimal separator whatever the locale. A text that does
// not begin with such a number gives 0.0. The result is the nearest double; a
// number too large gives plus or minus HUGE_VAL and one too small a zero of
// its sign, as atof does.
//
// Unlike some C libraries' atof, neither hexadecimal notation nor the words
// "inf" and "nan" are numbers here, so every platform reads the same text as
// the same value.
// found, when given, tells whether text began with a number at all.
double ParseLeadingDecimal(const char* text, bool* found = nullptr);

}  // namespace brenwick
