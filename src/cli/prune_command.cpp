#include "cli/commands.h"
#include "platform/console.h"

namespace brenwick {

void RunPruneCommand(char** argv) {
  Print("Prune %s \n", argv[2]);
  // Pruning lands with the dictionary files.
}

}  // namespace brenwick
