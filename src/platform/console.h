// The program's console: standard output, where every message, progress line
// and result goes; nothing goes to standard error.
//
// Output is gathered in one large buffer and written in large pieces (after
// each write when standard output is a terminal, so an administrator watching
// a long run sees its progress), so a release that prints hundreds of
// thousands of lines is not slowed by per-line writes or stdio calls. What is
// gathered goes out on Flush and when the console is destroyed.
#pragma once

#include <memory>
#include <string_view>

#include "platform/output_sink.h"

namespace brenwick {

class BufferedFileWriter;

class Console : public OutputSink {
 public:
  // Takes over standard output's buffering; make one, in main.
  Console();
  ~Console() override;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void PrintText(std::string_view text) override;

  // Pushes buffered output to the system.
  void Flush();

 protected:
  void PrintFormatted(const char* format, va_list args) override;

 private:
  void AfterWrite();

  // Large: on the heap.
  std::unique_ptr<BufferedFileWriter> output_;
  // Set when standard output is a terminal: each write is pushed out at once.
  bool flushEachWrite_;
};

}  // namespace brenwick
