#include "platform/output_sink.h"

#include <cstdio>

namespace brenwick {
namespace {

// Formats into text (appending). Returns false, text unchanged, when the
// format cannot be formatted. args is consumed.
bool AppendFormatted(std::string& text, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  // Most lines fit a small buffer: one formatting pass and no allocation.
  char small[256];
  const int length = std::vsnprintf(small, sizeof small, format, args);
  if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
    text.append(small, static_cast<size_t>(length));
  } else if (length > 0) {
    const size_t start = text.size();
    text.resize(start + static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data() + start, static_cast<size_t>(length) + 1, format, again);
    text.resize(start + static_cast<size_t>(length));
  }
  va_end(again);
  return length >= 0;
}

}  // namespace

void OutputSink::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintFormatted(format, args);
  va_end(args);
}

void OutputSink::PrintFormatted(const char* format, va_list args) {
  std::string text;
  if (AppendFormatted(text, format, args)) PrintText(text);
}

std::string FormatText(const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  AppendFormatted(text, format, args);
  va_end(args);
  return text;
}

std::string StringSink::Take() {
  std::string taken;
  taken.swap(text_);
  return taken;
}

}  // namespace brenwick
