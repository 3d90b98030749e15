/*
 * Carries out the two options that take no arguments: each prints its line, then calls its notify
 * operation with the registry and the same sink.
 */
#include "cli/commands.h"
#include "operations/notify.h"
#include "platform/output_sink.h"

namespace brenwick {

void RunReloadCommand(char**, const CommandEnvironment& environment) {
  environment.out.PrintText("Notifying clients to reload\n");
  NotifyReload(environment.registry, environment.out);
}

void RunSaveCommand(char**, const CommandEnvironment& environment) {
  environment.out.PrintText("Notifying MTA to save out current dictionary\n");
  NotifySave(environment.registry, environment.out);
}

}  // namespace brenwick
