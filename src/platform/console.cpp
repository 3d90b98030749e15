#include "platform/console.h"

#include <cstdio>
#include <string>

#include "platform/buffered_file_writer.h"
#include "platform/terminal.h"

namespace brenwick {

// Print and PrintText both append to the buffer, so their order holds, at
// the cost of a copy rather than a stdio call per line (a listing prints
// hundreds of thousands); it goes to the stream, which is unbuffered, in
// large writes.
Console::Console()
    : output_(std::make_unique<BufferedFileWriter>(stdout)),
      flushEachWrite_(StandardOutputIsTerminal()) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

Console::~Console() { Flush(); }

void Console::PrintText(std::string_view text) {
  output_->Append(text);
  AfterWrite();
}

void Console::PrintFormatted(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  // Formatted in place when it fits the room left; else, after a flush, in
  // the whole buffer or, longer still, in a string of its own.
  BufferedFileWriter& output = *output_;
  const int length = std::vsnprintf(output.Tail(), output.Room(), format, args);
  if (length >= 0 && static_cast<size_t>(length) < output.Room()) {
    output.Advance(static_cast<size_t>(length));
  } else if (length > 0 && static_cast<size_t>(length) < BufferedFileWriter::BufferSize) {
    output.Flush();
    std::vsnprintf(output.Tail(), output.Room(), format, again);
    output.Advance(static_cast<size_t>(length));
  } else if (length > 0) {
    std::string text;
    if (AppendFormatted(text, format, again)) output.Append(text);
  }
  va_end(again);
  AfterWrite();
}

void Console::Flush() {
  output_->Flush();
  std::fflush(stdout);
}

void Console::AfterWrite() {
  if (flushEachWrite_) Flush();
}

}  // namespace brenwick
