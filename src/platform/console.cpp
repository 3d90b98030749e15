/*
 * Sends output through stdio's buffer; both print methods end in AfterWrite, which flushes only if
 * the constructor found a terminal.
 */
#include "platform/console.h"

#include <cstdio>

#include "platform/terminal.h"

namespace brenwick {
namespace {

// Standard output's buffer, the same on every platform.
constexpr size_t OutputBufferSize = 64 * 1024;

}  // namespace

Console::Console() : flushEachWrite_(StandardOutputIsTerminal()) {
  // Must come before any other operation on stdout; the null pointer leaves allocating the buffer
  // to stdio.
  std::setvbuf(stdout, nullptr, _IOFBF, OutputBufferSize);
}

Console::~Console() { Flush(); }

void Console::PrintText(std::string_view text) {
  // Written by length, so zero bytes inside the text go out too.
  std::fwrite(text.data(), 1, text.size(), stdout);
  AfterWrite();
}

void Console::PrintFormatted(const char* format, va_list args) {
  std::vfprintf(stdout, format, args);
  AfterWrite();
}

void Console::Flush() { std::fflush(stdout); }

void Console::AfterWrite() {
  if (flushEachWrite_) Flush();
}

}  // namespace brenwick
