/*
 * Asks isatty about each output descriptor; a failed call counts as no terminal.
 */
#include <unistd.h>

#include "platform/terminal.h"

namespace brenwick {

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace brenwick
