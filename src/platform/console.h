// The program's console: standard output, where every message, progress line
// and result goes; nothing goes to standard error.
//
// Output goes through stdio with a large buffer, so that a release listing of
// hundreds of thousands of lines leaves in few writes; when standard output is
// a terminal, every write is pushed out at once, so an administrator watching
// a long run sees its progress. What is buffered goes out when the console
// is destroyed.
#pragma once

#include <string_view>

#include "platform/output_sink.h"

namespace brenwick {

class Console : public OutputSink {
 public:
  // Takes over standard output's buffering; make one, in main.
  Console();
  ~Console() override;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void PrintText(std::string_view text) override;

 protected:
  void PrintFormatted(const char* format, va_list args) override;

 private:
  // Pushes buffered output to the system.
  void Flush();
  void AfterWrite();

  // Set when standard output is a terminal.
  bool flushEachWrite_;
};

}  // namespace brenwick
