#include "storage/com_error_report.h"

#include <cstdio>

#include "platform/error_text.h"
#include "platform/output_sink.h"
#include "xml/xml_dom.h"

namespace brenwick {
namespace {

// The fallback texts are made in a buffer of this size.
constexpr size_t FallbackTextSize = 32;
constexpr uint32_t DispatchErrorBase = 0x80040200;
constexpr uint32_t DispatchErrorLast = 0x8004FFFF;

// What the report shows for a source or description the error lacks: what
// the C runtime prints for a null string.
constexpr const char* MissingText = "(null)";

}  // namespace

std::string DescribeComError(int32_t code) {
  return DescribeComErrorFrom(code, SystemErrorText(code));
}

std::string DescribeComErrorFrom(int32_t code, std::optional<std::string> text) {
  if (text) {
    if (text->size() > 1 && text->back() == '\n') {
      text->pop_back();
      if (text->back() == '\r') text->pop_back();
    }
    return *text;
  }
  const uint32_t value = static_cast<uint32_t>(code);
  char fallback[FallbackTextSize];
  if (value > DispatchErrorBase && value <= DispatchErrorLast) {
    std::snprintf(fallback, sizeof fallback, "IDispatch error #%d",
                  static_cast<int>(value - DispatchErrorBase));
  } else {
    std::snprintf(fallback, sizeof fallback, "Unknown error 0x%0lX",
                  static_cast<unsigned long>(value));
  }
  return fallback;
}

void PrintComErrorReport(const DomError& error, OutputSink& out) {
  if (!error.meaning) error.meaning = DescribeComError(error.code);
  out.PrintText("Error:\n");
  out.Print("Code = %08lx\n", static_cast<unsigned long>(static_cast<uint32_t>(error.code)));
  out.Print("Code meaning = %s\n", error.meaning->c_str());
  out.Print("Source = %s\n", error.source ? error.source->c_str() : MissingText);
  out.Print("Error Description = %s\n",
            error.description ? error.description->c_str() : MissingText);
}

}  // namespace brenwick
