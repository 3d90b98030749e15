// Whether standard output is an interactive terminal.
#pragma once

namespace brenwick {

bool StandardOutputIsTerminal();

}  // namespace brenwick
