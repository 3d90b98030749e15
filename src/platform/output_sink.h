// Where a function's console text goes. Every function that prints takes the
// sink it writes to: the program passes the console, tests a StringSink that
// keeps the text, and callers that want no text a NullSink.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#if defined(__MINGW32__)
// The C99 printf of the MinGW runtime (every target asks for it), which
// knows "%zu" and "%lld"; plain printf would be checked as Microsoft's.
#define BRENWICK_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define BRENWICK_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define BRENWICK_PRINTF(fmt, args)
#endif

namespace brenwick {

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  // Writes text as it is (it may hold NULs).
  virtual void PrintText(std::string_view text) = 0;

  // printf-style output.
  void Print(const char* format, ...) BRENWICK_PRINTF(2, 3);

 protected:
  // Formats and writes; the default formats into a string and calls
  // PrintText. args is consumed.
  virtual void PrintFormatted(const char* format, va_list args);
};

// printf-style formatting into a string (the figures of a report or a
// chart), with the formats checked as Print's are.
std::string FormatText(const char* format, ...) BRENWICK_PRINTF(1, 2);

// Keeps everything written, in order.
class StringSink : public OutputSink {
 public:
  void PrintText(std::string_view text) override { text_.append(text); }

  const std::string& Text() const { return text_; }
  // Returns what was written so far and starts afresh.
  std::string Take();

 private:
  std::string text_;
};

// Drops everything written.
class NullSink : public OutputSink {
 public:
  void PrintText(std::string_view) override {}

 protected:
  void PrintFormatted(const char*, va_list) override {}
};

}  // namespace brenwick
