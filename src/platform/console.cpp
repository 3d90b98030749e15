#include "platform/console.h"

#include <cstdarg>
#include <cstdio>

#include "platform/terminal.h"

namespace brenwick {
namespace {

// Large enough that a listing of many short lines goes out in few writes,
// small enough not to make a short run touch memory it never needed.
constexpr size_t OutputBufferSize = 64 * 1024;
ConsoleCapture* activeCapture = nullptr;
// Set when standard output is a terminal: each write is pushed out at once.
// (_IOLBF alone would not do: the Windows C runtime treats it as _IOFBF.)
bool flushEachWrite = false;

}  // namespace

void SetUpConsole() {
  // The buffer must outlive every write, including those at exit.
  static char buffer[OutputBufferSize];
  flushEachWrite = StandardOutputIsTerminal();
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

void Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (activeCapture == nullptr) {
    std::vfprintf(stdout, format, args);
    if (flushEachWrite) std::fflush(stdout);
  } else {
    va_list again;
    va_copy(again, args);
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
    va_end(again);
  }
  va_end(args);
}

void PrintText(std::string_view text) {
  if (activeCapture == nullptr) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (flushEachWrite) std::fflush(stdout);
  } else {
    activeCapture->text_.append(text);
  }
}

void FlushConsole() { std::fflush(stdout); }

ConsoleCapture::ConsoleCapture() : previous_(activeCapture) { activeCapture = this; }

ConsoleCapture::~ConsoleCapture() { activeCapture = previous_; }

std::string ConsoleCapture::Take() {
  std::string taken;
  taken.swap(text_);
  return taken;
}

}  // namespace brenwick
