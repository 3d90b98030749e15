#include "cli/commands.h"
#include "platform/console.h"

namespace brenwick {

void RunReloadCommand(char**) {
  PrintText("Notifying clients to reload\n");
  // The request lands with the registry store.
}

void RunSaveCommand(char**) {
  PrintText("Notifying MTA to save out current dictionary\n");
  // The request lands with the registry store.
}

}  // namespace brenwick
