#include "cli/notify_commands.h"

#include "cli/commands.h"
#include "platform/console.h"
#include "settings/registry_access.h"

namespace brenwick {
namespace {

// Sets flag to 1 under the filter's key. The filter reads the flag and never
// hears from us otherwise, so a write that fails must be said: without the
// line, the run would look exactly like one whose request was made.
void LeaveRequest(const char* flag) {
  const RegistryStatus status =
      TryWriteRegistryDword(RegistryRoot::LocalMachine, FilterKeyPath, flag, 1);
  if (!status.Ok()) {
    Print("The request was not made: %s could not be set: %s\n", flag, status.text.c_str());
  }
}

}  // namespace

int NotifyReload() {
  LeaveRequest("Bayesian-Reload");
  return 1;
}

void NotifySave() { LeaveRequest("Bayesian-Save"); }

void RunReloadCommand(char**) {
  PrintText("Notifying clients to reload\n");
  NotifyReload();
}

void RunSaveCommand(char**) {
  PrintText("Notifying MTA to save out current dictionary\n");
  NotifySave();
}

}  // namespace brenwick
