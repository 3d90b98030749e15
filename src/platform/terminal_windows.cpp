#include <windows.h>

#include "platform/terminal.h"

namespace brenwick {
namespace {

// A console handle answers GetConsoleMode; a file, a pipe and the NUL device
// (which _isatty counts as a terminal) do not.
bool IsConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

}  // namespace

bool StandardOutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

}  // namespace brenwick
