#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/buffered_file_writer.h"
#include "platform/terminal.h"

namespace brenwick {
namespace {

ConsoleCapture* activeCapture = nullptr;
// Set when standard output is a terminal: each write is pushed out at once.
bool flushEachWrite = false;

// Output on its way to standard output. Print and PrintText both append to
// it, so their order holds, at the cost of a copy rather than a stdio call per
// line (a listing prints hundreds of thousands); it goes to the stream, which
// is unbuffered, in large writes: when full, on FlushConsole and at exit.
BufferedFileWriter& Output() {
  static BufferedFileWriter output(stdout);
  return output;
}

void AfterWrite() {
  if (flushEachWrite) FlushConsole();
}

}  // namespace

void SetUpConsole() {
  flushEachWrite = StandardOutputIsTerminal();
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::atexit([] { FlushConsole(); });
}

void Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  if (activeCapture == nullptr) {
    // Formatted in place when it fits the room left; else, after a flush, in
    // the whole buffer or, longer still, in a string of its own.
    BufferedFileWriter& output = Output();
    const int length = std::vsnprintf(output.Tail(), output.Room(), format, args);
    if (length >= 0 && static_cast<size_t>(length) < output.Room()) {
      output.Advance(static_cast<size_t>(length));
    } else if (length > 0 && static_cast<size_t>(length) < BufferedFileWriter::BufferSize) {
      output.Flush();
      std::vsnprintf(output.Tail(), output.Room(), format, again);
      output.Advance(static_cast<size_t>(length));
    } else if (length > 0) {
      std::string text(static_cast<size_t>(length) + 1, '\0');
      std::vsnprintf(text.data(), text.size(), format, again);
      text.pop_back();
      output.Append(text);
    }
    AfterWrite();
  } else {
    char small[256];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length > 0 && static_cast<size_t>(length) < sizeof small) {
      activeCapture->text_.append(small, static_cast<size_t>(length));
    } else if (length > 0) {
      std::string& text = activeCapture->text_;
      const size_t start = text.size();
      text.resize(start + static_cast<size_t>(length) + 1);
      std::vsnprintf(text.data() + start, static_cast<size_t>(length) + 1, format, again);
      text.resize(start + static_cast<size_t>(length));
    }
  }
  va_end(again);
  va_end(args);
}

void PrintText(std::string_view text) {
  if (activeCapture == nullptr) {
    Output().Append(text);
    AfterWrite();
  } else {
    activeCapture->text_.append(text);
  }
}

void FlushConsole() {
  Output().Flush();
  std::fflush(stdout);
}

ConsoleCapture::ConsoleCapture() : previous_(activeCapture) { activeCapture = this; }

ConsoleCapture::~ConsoleCapture() { activeCapture = previous_; }

std::string ConsoleCapture::Take() {
  std::string taken;
  taken.swap(text_);
  return taken;
}

}  // namespace brenwick
