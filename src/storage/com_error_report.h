// Turning DOM failures into console reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brenwick {

class OutputSink;
struct DomError;

// What a result code means: the system's text without its line end, or
// "IDispatch error #n" for a code above 0x80040200 up to 0x8004FFFF, or
// "Unknown error 0x%0lX".
std::string DescribeComError(int32_t code);

// The same, given the system's text for the code (or nothing): the part that
// is the same on every system, and what the tests check.
std::string DescribeComErrorFrom(int32_t code, std::optional<std::string> systemText);

// Prints the five-line report of a failed DOM call: "Error:", the code as
// eight hex digits, its meaning (made once and kept with the error), the
// source and the description ("(null)" where the error has none).
void PrintComErrorReport(const DomError& error, OutputSink& out);

}  // namespace brenwick
