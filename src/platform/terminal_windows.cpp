#include <windows.h>

#include "platform/terminal.h"

namespace brenwick {

// A console handle answers GetConsoleMode; a file, a pipe and the NUL device
// (which _isatty counts as a terminal) do not.
bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace brenwick
