#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal.h"

namespace brenwick {
namespace {

// Large enough that a listing of many short lines goes out in few writes,
// small enough not to make a short run touch memory it never needed.
constexpr size_t OutputBufferSize = 64 * 1024;
ConsoleCapture* activeCapture = nullptr;
// Set when standard output is a terminal: each write is pushed out at once.
bool flushEachWrite = false;

// Output on its way to standard output. Print and PrintText both append
// here, so their order holds, at the cost of a copy rather than a stdio call
// per line (a listing prints hundreds of thousands); it goes to the stream,
// which is unbuffered, in large writes: when full, on FlushConsole and at
// exit.
char pending[OutputBufferSize];
size_t pendingUsed = 0;

void WritePending() {
  if (pendingUsed > 0) std::fwrite(pending, 1, pendingUsed, stdout);
  pendingUsed = 0;
}

void AfterWrite() {
  if (flushEachWrite) FlushConsole();
}

void Emit(std::string_view text) {
  if (text.size() > OutputBufferSize - pendingUsed) {
    WritePending();
    if (text.size() > OutputBufferSize) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      return;
    }
  }
  std::memcpy(pending + pendingUsed, text.data(), text.size());
  pendingUsed += text.size();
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
    const size_t room = OutputBufferSize - pendingUsed;
    const int length = std::vsnprintf(pending + pendingUsed, room, format, args);
    if (length >= 0 && static_cast<size_t>(length) < room) {
      pendingUsed += static_cast<size_t>(length);
    } else if (length > 0 && static_cast<size_t>(length) < OutputBufferSize) {
      WritePending();
      std::vsnprintf(pending, OutputBufferSize, format, again);
      pendingUsed = static_cast<size_t>(length);
    } else if (length > 0) {
      std::string text(static_cast<size_t>(length) + 1, '\0');
      std::vsnprintf(text.data(), text.size(), format, again);
      text.pop_back();
      Emit(text);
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
    Emit(text);
    AfterWrite();
  } else {
    activeCapture->text_.append(text);
  }
}

void FlushConsole() {
  WritePending();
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
