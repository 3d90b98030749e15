#include "operations/notify.h"

#include "platform/output_sink.h"
#include "settings/registry_access.h"

namespace brenwick {
namespace {

// Sets flag to 1 under the filter's key. The filter reads the flag and never
// hears from us otherwise, so a write that fails must be said: without the
// line, the run would look exactly like one whose request was made.
void LeaveRequest(Registry& registry, const char* flag, OutputSink& out) {
  const RegistryStatus status = TryWriteRegistryDword(registry, FilterKeyPath, flag, 1);
  if (!status.Ok()) {
    out.Print("The request was not made: %s could not be set: %s\n", flag, status.text.c_str());
  }
}

}  // namespace

int NotifyReload(Registry& registry, OutputSink& out) {
  LeaveRequest(registry, ReloadRequestValue, out);
  return 1;
}

void NotifySave(Registry& registry, OutputSink& out) {
  LeaveRequest(registry, SaveRequestValue, out);
}

}  // namespace brenwick
