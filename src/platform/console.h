// The program's one output sink. Every message, progress line and result goes
// to standard output through Print; nothing goes to standard error.
//
// Output is gathered in one large buffer and written in large pieces (after
// each write when standard output is a terminal, so an administrator watching
// a long run sees its progress), so a release that prints hundreds of
// thousands of lines is not slowed by per-line writes or stdio calls. What is
// gathered goes out on FlushConsole and at exit. Tests capture the output
// with ConsoleCapture.
#pragma once

#include <string>
#include <string_view>

#if defined(__GNUC__)
#define BRENWICK_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define BRENWICK_PRINTF(fmt, args)
#endif

namespace brenwick {

// Sets up standard output's buffering; main calls it once before printing.
void SetUpConsole();

// printf-style output to standard output (or to the active capture).
void Print(const char* format, ...) BRENWICK_PRINTF(1, 2);

// Writes text as it is.
void PrintText(std::string_view text);

// Pushes buffered output to the system; used before a step that may take long
// or end the process abnormally.
void FlushConsole();

// While an object of this class lives, Print and PrintText append to it
// instead of writing to standard output. Captures nest: the newest wins.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  const std::string& Text() const { return text_; }
  // Returns what was captured so far and starts afresh.
  std::string Take();

 private:
  friend void Print(const char*, ...);
  friend void PrintText(std::string_view);
  std::string text_;
  ConsoleCapture* previous_;
};

}  // namespace brenwick
