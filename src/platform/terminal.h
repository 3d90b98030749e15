// Whether standard output or standard error is an interactive terminal.
#pragma once

namespace brenwick {

bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

}  // namespace brenwick
