#include "cli/commands.h"
#include "operations/notify.h"
#include "platform/output_sink.h"

namespace brenwick {

void RunReloadCommand(char**, const FilterSettings&, OutputSink& out) {
  out.PrintText("Notifying clients to reload\n");
  NotifyReload(out);
}

void RunSaveCommand(char**, const FilterSettings&, OutputSink& out) {
  out.PrintText("Notifying MTA to save out current dictionary\n");
  NotifySave(out);
}

}  // namespace brenwick
